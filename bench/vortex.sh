#!/usr/bin/env bash
# What a vortex frame costs on screens of 1024x768, 1920x1080 and 3840x2160: CPU time per frame of
# the program, the X server and the Wine server, for the lock screen's own frames (only what was
# drawn is repainted) and for the same frames with the whole window repainted, and their ratios.
# Prints figures; it judges nothing. Usage: bench/vortex.sh [FRAMES]   (default 1000)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
frames=${1:-1000}
cmake --build "$ROOT/build/win" --target vortex_bench >/dev/null
export VORTEX_BENCH="$ROOT/build/win/vortex_bench.exe" VORTEX_FRAMES="$frames"
results=$(mktemp)
trap 'rm -f "$results"' EXIT

# Run inside scripts/with-wine.sh: finds the X server and the Wine server of this run by their pids.
measure='
xpid=$(tr -d " \n" < "/tmp/.X${DISPLAY#:}-lock")
wspid=
for dir in /proc/[0-9]*; do
  case "$(cat "$dir/comm" 2>/dev/null)" in wineserver*) ;; *) continue ;; esac
  if tr "\0" "\n" 2>/dev/null <"$dir/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
    wspid=${dir#/proc/}
  fi
done
[ -n "$xpid" ] && [ -n "$wspid" ] || { echo "no X server or Wine server found" >&2; exit 1; }
wine "$VORTEX_BENCH" "$VORTEX_FRAMES" "$xpid" "$wspid" | tr -d "\r" | grep "^RESULT"
'
for size in 1024x768 1920x1080 3840x2160; do
  echo "measuring $size ($frames frames per mode)..." >&2
  "$ROOT/scripts/with-wine.sh" --screen "${size}x24" bash -c "$measure" >>"$results"
done

awk '
  { total[$2 " " $3] = $4 + $5 + $6 }
  {
    printf "%-10s %-12s program %6.3f  X server %6.3f  wineserver %6.3f  = %6.3f ms CPU/frame  (%.1f ms/frame wall)\n",
           $2, $3, $4, $5, $6, $4 + $5 + $6, $7
  }
  END {
    small = total["1024x768 lockscreen"]; large = total["3840x2160 lockscreen"]
    whole = total["3840x2160 wholewindow"]
    if (small > 0) printf "lock screen 3840x2160 / 1024x768:        %5.2f  (target at most 1.2)\n", large / small
    if (large > 0) printf "whole window / lock screen at 3840x2160: %5.2f  (target at least 5)\n", whole / large
  }' "$results"
