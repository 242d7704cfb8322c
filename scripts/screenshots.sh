#!/usr/bin/env bash
# Regenerates the settings dialog's screenshots in docs/: each page, and the preview of each style.
# Runs the real build/win/murkveil.exe on a private Xvfb with the tests' Wine prefix
# (scripts/with-wine.sh), in a program folder of its own with pictures drawn here.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
if [ -z "${MURKVEIL_SCREENSHOTS_INSIDE:-}" ]; then
  [ -f "$BUILD_WIN/murkveil.exe" ] || die "no $BUILD_WIN/murkveil.exe: run scripts/build.sh first"
  MURKVEIL_SCREENSHOTS_INSIDE=1 exec "$ROOT/scripts/with-wine.sh" "$0" "$@"
fi

docs="$ROOT/docs"
work=$(mktemp -d)
backdrop_pid=
trap '[ -n "$backdrop_pid" ] && kill "$backdrop_pid" 2>/dev/null; rm -rf "$work"' EXIT
program="$work/program"
mkdir -p "$program" "$work/current" "$docs"
cp "$BUILD_WIN/murkveil.exe" "$program/"

# The decoy picture for a 1024 x 768 display, the tile, and something on the desktop to capture.
convert -size 1024x768 gradient:'#20406a'-'#6a9ccc' \
  -fill '#f0f0f0' -draw 'rectangle 20,20 180,140' -fill '#c03030' -draw 'rectangle 40,90 60,130' \
  -draw 'rectangle 75,60 95,130' -draw 'rectangle 110,100 130,130' -draw 'rectangle 145,45 165,130' \
  BMP3:"$program/1024X768.BMP"
convert -size 40x40 xc:'#705030' -fill '#a07850' -draw 'rectangle 2,2 37,17' \
  -draw 'rectangle 2,22 17,37' -draw 'rectangle 22,22 37,37' BMP3:"$program/tile.bmp"
convert -size 400x300 xc:'#2e7d32' -fill '#fff59d' -draw 'circle 60,60 60,20' \
  -fill '#e0e0e0' -draw 'rectangle 0,250 400,300' -fill '#1565c0' -draw 'rectangle 10,258 40,292' \
  "$work/desktop.png"
display -geometry +0+0 "$work/desktop.png" &
backdrop_pid=$!
xdotool search --sync --onlyvisible --name "desktop.png" >/dev/null

inner_w=$((4935 / 15)) inner_h=$((5040 / 15))  # the dialog's inner area at 96 dots per inch

# Starts the dialog with the style, runs the given steps on it, and leaves it with Cancel.
# The steps get the dialog's X window and its inner area's offset in it.
with_dialog() {
  local style=$1 steps=$2
  printf '[Murkveil]\r\nSetup=1\r\nCursor=1\r\nCancel=1\r\nStyle=%s\r\nTile=tile.bmp\r\n' "$style" \
    >"$program/vantor.ini"
  (cd "$work/current" && exec wine "$program/murkveil.exe") &
  local pid=$! wid
  wid=$(xdotool search --sync --onlyvisible --name '^Murkveil$' | head -1)
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  local dx=$(((WIDTH - inner_w) / 2))
  local dy=$((HEIGHT - inner_h - dx))
  "$steps" "$wid" "$dx" "$dy"
  xdotool mousemove --window "$wid" $((dx + 204)) $((dy + 316)) click 1  # Cancel
  wait "$pid" || true
}

pages() {
  local wid=$1 dx=$2 dy=$3
  import -window "$wid" "$docs/settings-display.png"
  xdotool mousemove --window "$wid" $((dx + 60)) $((dy + 10)) click 1  # the "Security" tab
  sleep 0.7
  import -window "$wid" "$docs/settings-security.png"
}

preview() {
  local wid=$1 dx=$2 dy=$3
  import -window "$wid" -crop "172x196+$((dx + 2))+$((dy + 28))" +repage "$docs/$shot"
}

with_dialog 1 pages
names=(decoy blank capture tiled vortex)
for style in 1 2 3 4 5; do
  shot="preview-$style-${names[style - 1]}.png"
  with_dialog "$style" preview
done
say "screenshots in $docs"
