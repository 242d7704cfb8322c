# Shared by the project's scripts: paths, the Wine environment and a private X display.
# Sourced, never run.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_WIN="$ROOT/build/win"
BUILD_NATIVE="$ROOT/build/native"
PROGRAM_DIR="$ROOT/build/program"
# What scripts/with-desks.sh keeps for its run: the desks' displays and CTest's resource file.
DESK_DIR="$ROOT/build/desks"
DESK_RESOURCES="$DESK_DIR/resources.json"

say() { printf '[murkveil] %s\n' "$*"; }
die() { printf '[murkveil] error: %s\n' "$*" >&2; exit 1; }

# The Wine prefixes are the project's own: the user's ~/.wine is never touched. build/wineprefix
# runs Murkveil; build/wineprefix-test serves the tests on a private Xvfb.
wine_env() {
  export WINEPREFIX="${MURKVEIL_WINEPREFIX:-$ROOT/build/wineprefix}"
  export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export LANG=C.UTF-8
  unset LC_ALL
}

# Creates and prepares the prefix once; later calls only check the marker. With "unmanaged",
# Wine does not wait for a window manager (which a private Xvfb lacks): without that, every hide
# of an ordinary window waits two seconds for a withdrawal that never comes.
wine_prefix() {
  wine_env
  local marker="$WINEPREFIX/.murkveil-ready"
  [ -f "$marker" ] && return 0
  say "preparing the Wine prefix $WINEPREFIX (once)"
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || die "wineboot failed"
  wineserver -w
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  if [ "${1:-}" = unmanaged ]; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  fi
  wineserver -w
  touch "$marker"
}

XVFB_PID=
# Starts an Xvfb of our own on a free display number and exports DISPLAY.
start_xvfb() {
  local size="${1:-1024x768x24}" n
  for n in $(seq 91 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "$size" -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
      if DISPLAY=":$n" xwininfo -root >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
  done
  die "could not start Xvfb"
}

stop_xvfb() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
  fi
}

# Ends the wineserver of our prefix (and so every program still running in it).
stop_wine() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
}

# How many desks (an Xvfb display and a Wine prefix each, scripts/with-desks.sh) a test run uses:
# MURKVEIL_DESKS when set, else two for every three cores, one on a machine of two. A desk's test
# keeps about a core busy between its program, the Wine server and the X server; the rest is left
# for the stages that run beside the Wine tests and for the load the tests' timings must bear.
desk_count() {
  local n=${MURKVEIL_DESKS:-$(( $(nproc) * 2 / 3 ))}
  [[ $n =~ ^[0-9]+$ ]] || die "MURKVEIL_DESKS must be a number, not '$n'"
  [ "$n" -ge 1 ] || n=1
  echo "$n"
}

# Desk K's Wine prefix, kept between runs as the tests' prefix is.
desk_prefix() { echo "$ROOT/build/wineprefix-desk$1"; }
