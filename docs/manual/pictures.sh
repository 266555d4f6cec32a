#!/usr/bin/env bash
# Makes the manual's pictures from the program's own headless snapshots. In each key script
# here, a line "# picture: NAME" marks a screen: the script up to that line is typed, and the
# snapshot at the keyboard wait where it ends becomes NAME.png.
#   docs/manual/pictures.sh [path/to/torvek]
set -euo pipefail
cd "$(dirname "$0")"
torvek=$(realpath "${1:-../../build/torvek}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for keys in *.keys; do
  grep -n '^# picture: ' "$keys" | while IFS=: read -r line _ name; do
    name=${name# }
    head -n "$((line - 1))" "$keys" >"$work/$name.keys"
    status=0
    "$torvek" --keys "$work/$name.keys" --snapshots "$work/$name" >/dev/null || status=$?
    if [ "$status" -ne 3 ]; then
      echo "$keys: the keys before '# picture: $name' end with status $status, not at a wait" >&2
      exit 1
    fi
    last=$(ls "$work/$name"/*.png | tail -n 1)
    cp "$last" "$name.png"
    echo "docs/manual/$name.png from $keys, snapshot $(basename "$last" .png)"
  done
done
