#!/usr/bin/env bash
# Installs what is missing, builds, lays out a program folder (build/program) and starts Murkveil
# there under Wine on $DISPLAY. Without a display it starts an Xvfb of its own and keeps saving a
# screenshot of what Murkveil shows until interrupted.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
MURKVEIL_SKIP_NATIVE=1 "$ROOT/scripts/build.sh" murkveil

mkdir -p "$PROGRAM_DIR"
cp "$BUILD_WIN/murkveil.exe" "$PROGRAM_DIR/"

# The Wine prefix: MURKVEIL_WINEPREFIX, else the environment's WINEPREFIX, else the project's own.
# A prefix that exists already (the user's own) is used as it is, but for Murkveil's Managed value.
[ -n "${MURKVEIL_WINEPREFIX:-}" ] || [ -z "${WINEPREFIX:-}" ] || export MURKVEIL_WINEPREFIX="$WINEPREFIX"
users_prefix=0
if [ -n "${MURKVEIL_WINEPREFIX:-}" ] && [ -f "$MURKVEIL_WINEPREFIX/system.reg" ] &&
  [ ! -f "$MURKVEIL_WINEPREFIX/.murkveil-ready" ]; then
  users_prefix=1
fi
prepare_prefix() { if [ "$users_prefix" = 1 ]; then wine_env; else wine_prefix "$@"; fi; }
# The Wine server of the user's own prefix may serve other programs too: it is left running.
end_wine() { [ "$users_prefix" = 1 ] || stop_wine; }

own_display=0
if [ -z "${DISPLAY:-}" ] || ! xwininfo -root >/dev/null 2>&1; then
  own_display=1
  # No window manager there: the prefix the tests use suits it.
  export MURKVEIL_WINEPREFIX="${MURKVEIL_WINEPREFIX:-$ROOT/build/wineprefix-test}"
  prepare_prefix unmanaged
  start_xvfb 1024x768x24
  say "no display found: started Xvfb on $DISPLAY"
else
  prepare_prefix
fi
trap 'end_wine; stop_xvfb' EXIT

# Without a window manager, Wine waits about 2 s at each hide of a window it manages: murkveil.exe
# runs unmanaged there, as Windows (which has none) shows it. A manager sets
# _NET_SUPPORTING_WM_CHECK on the root window.
managed=Y
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || managed=N
wine reg add 'HKCU\Software\Wine\AppDefaults\murkveil.exe\X11 Driver' /v Managed /t REG_SZ \
  /d "$managed" /f >/dev/null 2>&1 || true
[ "$managed" = Y ] || say "no window manager on $DISPLAY: Murkveil's windows run unmanaged"
say "Wine prefix: $WINEPREFIX"

cd "$PROGRAM_DIR"
say "starting $PROGRAM_DIR/murkveil.exe on $DISPLAY"
wine "$PROGRAM_DIR/murkveil.exe" &
pid=$!

if [ "$own_display" = 1 ]; then
  shot="$ROOT/build/screenshot.png"
  trap 'kill "$pid" 2>/dev/null || true; end_wine; stop_xvfb; say "stopped"' INT TERM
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
