#!/usr/bin/env bash
# Draws the program's icon (res/murkveil.ico): a green padlock on black, 16, 32 and 48 pixels.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 48x48 xc:black \
  -fill none -stroke '#19c819' -strokewidth 5 -draw 'arc 12,4 36,30 180,360' \
  -stroke none -fill '#19c819' -draw 'roundrectangle 6,20 42,44 4,4' \
  -fill black -draw 'circle 24,30 24,26' -draw 'rectangle 22,30 26,38' \
  "$tmp/48.png"
for s in 16 32; do convert "$tmp/48.png" -resize ${s}x${s} "$tmp/$s.png"; done
convert "$tmp/16.png" "$tmp/32.png" "$tmp/48.png" res/murkveil.ico
