# Shared by the project's scripts: paths, the Wine environment and a private X display.
# Sourced, never run.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_WIN="$ROOT/build/win"
BUILD_NATIVE="$ROOT/build/native"
PROGRAM_DIR="$ROOT/build/program"
# Debian 13 with Wine 10, the second Wine the tests run on (scripts/wine10.sh makes it).
WINE10_ROOT="$ROOT/build/wine10/root"

say() { printf '[murkveil] %s\n' "$*"; }
die() { printf '[murkveil] error: %s\n' "$*" >&2; exit 1; }

# The Wine a run uses, MURKVEIL_WINE: 8, this machine's own (the default), or 10, the chroot's,
# which scripts/wine10.sh's run provides. Each keeps desks and prefixes of its own.
wine_build() {  # VERSION
  case $1 in
    8) echo "$ROOT/build" ;;
    10) echo "$ROOT/build/wine10" ;;
    *) die "MURKVEIL_WINE must be 8 or 10, not '$1'" ;;
  esac
}
WINE_VERSION=${MURKVEIL_WINE:-8}
WINE_BUILD=$(wine_build "$WINE_VERSION")
# What scripts/with-desks.sh keeps for its run: the desks' displays and CTest's resource file.
DESK_DIR="$WINE_BUILD/desks"
DESK_RESOURCES="$DESK_DIR/resources.json"

# Runs one of Wine's programs (wine, wineserver, wineboot) with this run's Wine, in the current
# folder; inside scripts/wine10.sh's run, in its chroot, where this tree is at the same path.
wine_exec() {
  if [ -n "${MURKVEIL_WINE_ROOT:-}" ]; then
    exec chroot "$MURKVEIL_WINE_ROOT" /bin/sh -c 'cd "$0" && exec "$@"' "$PWD" "$@"
  fi
  exec "$@"
}
wine_run() { (wine_exec "$@"); }
# Where this run's Wine keeps its files, as this machine sees them.
wine_files() { echo "${MURKVEIL_WINE_ROOT:-}/usr/share/wine"; }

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
  wine_run wineboot -i >/dev/null 2>&1 || die "wineboot failed"
  wine_run wineserver -w
  cp "$(wine_files)"/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  wine_run wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
  wine_run wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1
  if [ "${1:-}" = unmanaged ]; then
    wine_run wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  fi
  wine_run wineserver -w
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

# A monitor desk: Xorg with the dummy driver, whose RandR outputs DUMMY0 to DUMMY15 are monitors
# that xrandr switches on, sizes and places while programs run (Xvfb's Xinerama heads show Wine
# one monitor). It starts with one monitor of 1024x768 and writes its display's number to FILE.
# Xorg takes a configuration file of its own only from root.
MONITOR_DESK_PID=
start_monitor_desk() {  # FILE LOG
  # A file of the desk's own: desks start at once, and one Xorg read another's half-written file.
  local config="${2%.log}.conf"
  [ "$(id -u)" -eq 0 ] || die "a monitor desk (Xorg's dummy driver) needs root"
  printf '%s\n' \
    'Section "ServerFlags"' '  Option "AutoAddDevices" "false"' \
    '  Option "AutoEnableDevices" "false"' '  Option "DontVTSwitch" "true"' 'EndSection' \
    'Section "Device"' '  Identifier "dummy"' '  Driver "dummy"' '  VideoRam 65536' 'EndSection' \
    'Section "Monitor"' '  Identifier "monitor"' '  HorizSync 5.0-1000.0' \
    '  VertRefresh 5.0-200.0' \
    '  Modeline "1024x768" 63.50 1024 1072 1176 1328 768 771 775 798 -hsync +vsync' \
    '  Modeline "800x600" 38.25 800 832 912 1024 600 603 607 624 -hsync +vsync' 'EndSection' \
    'Section "Screen"' '  Identifier "screen"' '  Device "dummy"' '  Monitor "monitor"' \
    '  DefaultDepth 24' '  SubSection "Display"' '    Depth 24' '    Virtual 4096 2048' \
    '    Modes "1024x768"' '  EndSubSection' 'EndSection' >"$config"
  Xorg -config "$config" -logfile "$2" -displayfd 3 -nolisten tcp -noreset -novtswitch -sharevts \
    3>"$1" >/dev/null 2>&1 &
  MONITOR_DESK_PID=$!
}

# The modes a monitor desk's tests give its monitors, on every output they use, then the first
# layout, which scripts/on-desk.sh lays out again before each test.
# The dummy driver reports an output connected only once it has shown a mode and been probed
# since (as a plain query probes), and Wine leaves disconnected outputs out, reading them without a
# probe: a monitor switched on later would never reach Wine. So each output is shown and probed
# once here, and stays connected while off.
prepare_monitor_desk() {
  local output
  for output in DUMMY1 DUMMY2; do
    xrandr --addmode "$output" 1024x768 && xrandr --addmode "$output" 800x600 || return 1
  done
  xrandr --output DUMMY1 --mode 1024x768 --pos 1024x0 --output DUMMY2 --mode 1024x768 \
    --pos 2048x0 && xrandr --query >/dev/null || return 1
  reset_monitors
}
reset_monitors() {
  xrandr --output DUMMY0 --mode 1024x768 --pos 0x0 --primary --output DUMMY1 --off \
    --output DUMMY2 --off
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

# The Wines the test command runs its Wine tests on: MURKVEIL_WINES, "8 10" by default.
wine_list() {
  local list=${MURKVEIL_WINES:-8 10} w
  list=${list//,/ }
  for w in $list; do
    [ "$w" = 8 ] || [ "$w" = 10 ] || die "MURKVEIL_WINES names 8, 10 or both, not '$w'"
  done
  [ -n "${list// /}" ] || die "MURKVEIL_WINES names no Wine"
  echo $list
}

# Desk K's Wine prefix, kept between runs as the tests' prefix is.
desk_prefix() { echo "$WINE_BUILD/wineprefix-desk$1"; }
