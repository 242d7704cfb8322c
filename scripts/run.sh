#!/usr/bin/env bash
# Installs what is missing, builds, lays out a program folder (build/program) and starts Murkveil
# there under Wine on $DISPLAY. Without a display it starts an Xvfb of its own and keeps saving a
# screenshot of what Murkveil shows until interrupted.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
MURKVEIL_SKIP_NATIVE=1 "$ROOT/scripts/build.sh" murkveil

mkdir -p "$PROGRAM_DIR"
cp "$BUILD_WIN/murkveil.exe" "$PROGRAM_DIR/"

own_display=0
if [ -z "${DISPLAY:-}" ] || ! xwininfo -root >/dev/null 2>&1; then
  own_display=1
  # No window manager there: the prefix the tests use suits it.
  export MURKVEIL_WINEPREFIX="${MURKVEIL_WINEPREFIX:-$ROOT/build/wineprefix-test}"
  wine_prefix unmanaged
  start_xvfb 1024x768x24
  say "no display found: started Xvfb on $DISPLAY"
else
  wine_prefix
fi
trap 'stop_wine; stop_xvfb' EXIT

cd "$PROGRAM_DIR"
say "starting $PROGRAM_DIR/murkveil.exe on $DISPLAY"
wine "$PROGRAM_DIR/murkveil.exe" &
pid=$!

if [ "$own_display" = 1 ]; then
  shot="$ROOT/build/screenshot.png"
  trap 'kill "$pid" 2>/dev/null || true; stop_wine; stop_xvfb; say "stopped"' INT TERM
  sleep 2
  import -window root "$shot" 2>/dev/null || true
  say "screenshot of what Murkveil shows: $shot (renewed every 2 s; Ctrl+C ends)"
  while kill -0 "$pid" 2>/dev/null; do
    import -window root "$shot.tmp.png" 2>/dev/null && mv "$shot.tmp.png" "$shot"
    sleep 2
  done
fi
set +e
wait "$pid"
rc=$?
say "Murkveil ended with exit code $rc"
exit $rc
