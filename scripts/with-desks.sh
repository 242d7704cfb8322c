#!/usr/bin/env bash
# Runs a command beside N desks, then ends them. A desk is an Xvfb display with a Wine prefix of
# its own (build/wineprefix-desk<K>, prepared once and kept: the first made, the others copied
# from it) and that prefix's Wine server, kept up for the run. The desks are declared to CTest as
# the resource "desks" in $DESK_RESOURCES (lib.sh); a test with RESOURCE_GROUPS desks:1 gets one
# to itself, and scripts/on-desk.sh, the cross build's emulator, runs it there. The command itself
# runs on desk 0, where CTest discovers the tests before it hands out desks.
# Beside them, M monitor desks (MURKVEIL_MONITOR_DESKS, none by default) run on Xorg's dummy
# driver, whose monitors a test lays out through xrandr; CTest knows them as the resource
# "monitors".
# MURKVEIL_WINE=10 runs the desks' Wine in the chroot of scripts/wine10.sh (lib.sh).
# Usage: scripts/with-desks.sh [--count N] command...   (N: desk_count in lib.sh)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
if [ "$WINE_VERSION" = 10 ] && [ -z "${MURKVEIL_WINE_ROOT:-}" ]; then
  exec "$ROOT/scripts/wine10.sh" run "$0" "$@"
fi
count=$(desk_count)
if [ "${1:-}" = --count ]; then count=$2; shift 2; fi
MURKVEIL_DESKS=$count desk_count >/dev/null  # refuses what is not a number
monitor_desks=${MURKVEIL_MONITOR_DESKS:-0}
[[ $monitor_desks =~ ^[0-9]+$ ]] || die "MURKVEIL_MONITOR_DESKS must be a number"
# Desks 0 to count-1 are Xvfb's, the monitor desks come after them.
all=$((count + monitor_desks))
size=1024x768x24

# Two runs on one tree would share the desks' Wine servers.
mkdir -p "$DESK_DIR"
exec 9>"$DESK_DIR/lock"
flock -n 9 || die "another run is using the desks of $ROOT/build"

# Ends the desks' Wine servers, and so every program they run; then, by their pids, the Wine
# processes of the desks' prefixes that no server held: under Wine a process being started when
# its starter is ended stays blocked for good in its start, unknown to the server.
end_wine() {
  local k p exe prefix
  declare -A desk_of=()
  for k in $(seq 0 $((all - 1))); do
    [ -d "$(desk_prefix "$k")" ] || continue
    WINEPREFIX=$(desk_prefix "$k") wine_run wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$(desk_prefix "$k") wine_run wineserver -w >/dev/null 2>&1 || true
    desk_of["WINEPREFIX=$(desk_prefix "$k")"]=$k
  done
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    [[ $exe == "$(wine_files)"/../../lib/wine/* || $exe == "${MURKVEIL_WINE_ROOT:-}"/usr/lib/wine/* ]] ||
      continue
    prefix=$(grep -z -m1 '^WINEPREFIX=' "$p/environ" 2>/dev/null | tr -d '\0') || continue
    [ -n "${desk_of[$prefix]:-}" ] || continue
    say "desk ${desk_of[$prefix]}: ending process ${p#/proc/}, left behind by its server:" \
      "$(tr '\0' ' ' <"$p/cmdline" 2>/dev/null | cut -c 1-100)"
    kill -KILL "${p#/proc/}" 2>/dev/null || true
  done
}

# A run that was killed may have left its servers and processes: they are this tree's.
end_wine

# Desk 0's prefix is prepared as scripts/with-wine.sh prepares the tests' prefix, and every other
# desk's is a copy of it, made while no server of a desk runs (the lock above), under another name
# and then renamed, so that a copy cut short is never taken for one.
(MURKVEIL_WINEPREFIX=$(desk_prefix 0) wine_prefix unmanaged) 9>&-
copies=()
for k in $(seq 1 $((all - 1))); do
  prefix=$(desk_prefix "$k")
  [ -f "$prefix/.murkveil-ready" ] && continue
  (rm -rf "$prefix" "$prefix.copy" && cp -a --reflink=auto "$(desk_prefix 0)" "$prefix.copy" &&
    mv "$prefix.copy" "$prefix") &
  copies+=($!)
done
for pid in "${copies[@]}"; do wait "$pid" || true; done
for k in $(seq 0 $((all - 1))); do
  [ -f "$(desk_prefix "$k")/.murkveil-ready" ] || die "desk $k: its Wine prefix is not ready"
done

wine_env
xvfb_pids=()
end_desks() {
  local k
  end_wine
  for k in "${!xvfb_pids[@]}"; do kill "${xvfb_pids[$k]}" 2>/dev/null || true; done
  for k in "${!xvfb_pids[@]}"; do wait "${xvfb_pids[$k]}" 2>/dev/null || true; done
}
trap end_desks EXIT
trap 'exit 130' INT TERM

# Each X server picks a free display itself and writes its number once it accepts clients, so
# desks started at once never race for a number (nor with another project's Xvfb).
for k in $(seq 0 $((count - 1))); do
  rm -f "$DESK_DIR/display-$k"
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3>"$DESK_DIR/display-$k" 9>&- \
    >/dev/null 2>&1 &
  xvfb_pids[$k]=$!
done
for k in $(seq "$count" $((all - 1))); do
  rm -f "$DESK_DIR/display-$k"
  start_monitor_desk "$DESK_DIR/display-$k" "$DESK_DIR/xorg-$k.log" 9>&-
  xvfb_pids[$k]=$MONITOR_DESK_PID
done
for k in $(seq 0 $((all - 1))); do
  for _ in $(seq 1 200); do
    [ -s "$DESK_DIR/display-$k" ] && break
    kill -0 "${xvfb_pids[$k]}" 2>/dev/null || break
    sleep 0.05
  done
  display=$(tr -dc 0-9 <"$DESK_DIR/display-$k")
  [ -n "$display" ] || die "desk $k: Xvfb did not start"
  export "MURKVEIL_DESK_${k}_DISPLAY=:$display" "MURKVEIL_DESK_${k}_PREFIX=$(desk_prefix "$k")"
  if [ "$k" -ge "$count" ]; then
    DISPLAY=:$display prepare_monitor_desk || die "desk $k: its monitors cannot be laid out"
  fi
done

# Each server kept up (a launch then costs a fifth), and Wine's own services started with no output
# of theirs, so they never hold a pipe of a test's (which would hang its reader).
warming=()
for k in $(seq 0 $((all - 1))); do
  display_var=MURKVEIL_DESK_${k}_DISPLAY
  (export DISPLAY=${!display_var} WINEPREFIX=$(desk_prefix "$k")
    wine_run wineserver -p 9>&-
    wine_run wine cmd /c exit 9>&- </dev/null >/dev/null 2>&1 || true) &
  warming+=($!)
done
for pid in "${warming[@]}"; do wait "$pid" || true; done

# CTest's resources: "desks" the Xvfb desks, "monitors" the monitor desks.
resource_list() {  # FIRST LAST
  local k
  for k in $(seq "$1" "$2"); do
    printf '      {"id": "%d", "slots": 1}%s\n' "$k" "$([ "$k" -lt "$2" ] && echo ,)"
  done
}
{
  printf '{\n  "version": {"major": 1, "minor": 0},\n  "local": [{\n    "desks": [\n'
  resource_list 0 $((count - 1))
  printf '    ],\n    "monitors": [\n'
  resource_list "$count" $((all - 1))
  printf '    ]\n  }]\n}\n'
} >"$DESK_RESOURCES"

export MURKVEIL_DESK_COUNT=$all DISPLAY=$MURKVEIL_DESK_0_DISPLAY WINEPREFIX=$(desk_prefix 0)
set +e
"$@" 9>&-
rc=$?
exit $rc
