#!/usr/bin/env bash
# Makes the desktop icon from the program's own headless snapshot: the last picture of the key
# script beside this file, below the two text rows, trimmed, squared and scaled to each size
# desktops look for (lines are thickened first so that they survive the smaller sizes).
#   packaging/make-icons.sh TORVEK OUTPUT_DIR     writes OUTPUT_DIR/NxN/apps/torvek.png
set -euo pipefail
torvek=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/torvek-icon.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The script ends at a key wait on purpose: status 3 is the expected end.
status=0
"$torvek" --keys "$here/icon.keys" --snapshots "$work/shots" >/dev/null || status=$?
if [ "$status" -ne 3 ]; then
  echo "make-icons.sh: torvek ended with status $status, not at the end of icon.keys" >&2
  exit 1
fi
last=$(ls "$work/shots"/*.png | tail -n 1)
# Rows 1 and 2 (16 pixels each in VGA) hold the prompt and the title.
convert "$last" -crop 640x448+0+32 +repage -trim +repage "$work/drawing.png"
width=$(identify -format %w "$work/drawing.png")
height=$(identify -format %h "$work/drawing.png")
side=$(( (width > height ? width : height) * 21 / 20 ))
for size in 16 22 24 32 48 64 128 256; do
  radius=$(( (side + size) / (2 * size) ))
  mkdir -p "$out/${size}x${size}/apps"
  convert "$work/drawing.png" -morphology Dilate "Disk:$radius" -background black \
    -gravity center -extent "${side}x${side}" -filter Box -resize "${size}x${size}" \
    -strip -define png:exclude-chunks=date,time "$out/${size}x${size}/apps/torvek.png"
done
