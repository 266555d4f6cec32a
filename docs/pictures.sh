#!/usr/bin/env bash
# Makes the README's pictures from the program's own headless snapshots: for each key script
# here, the picture at the continue prompt after the display.
#   docs/pictures.sh [path/to/torvek]
set -euo pipefail
cd "$(dirname "$0")"
torvek=${1:-../build/torvek}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for keys in *.keys; do
  name=${keys%.keys}
  "$torvek" --keys "$keys" --snapshots "$work/$name" >/dev/null
  shot=$(grep -l '^ Press ENTER to continue \.\.\.  ' "$work/$name"/*.txt | head -n 1)
  cp "${shot%.txt}.png" "$name.png"
  echo "docs/$name.png from snapshot $(basename "${shot%.txt}")"
done
