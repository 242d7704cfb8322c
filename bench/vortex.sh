#!/usr/bin/env bash
# What a vortex frame costs on screens of 1024x768, 1920x1080 and 3840x2160: CPU time per frame of
# the program itself, the X server and the Wine server, each apart, for the lock screen's own frames
# and for a naive vortex that repaints the whole window after each frame; then the two ratios the
# vortex is judged by. Prints figures; it judges nothing. One display of the largest size holds
# every run, the lock screen made each size in turn, taking turns in chunks with the naive vortex
# (bench/vortex_bench.cpp), so the load of a shared machine falls on every figure alike.
# Usage: bench/vortex.sh [FRAMES]   (default 2000; VORTEX_SIZES="1024x768 3840x2160" picks sizes)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
frames=${1:-2000}
sizes=${VORTEX_SIZES:-1024x768 1920x1080 3840x2160}
MURKVEIL_SKIP_NATIVE=1 "$ROOT/scripts/build.sh" vortex_bench >/dev/null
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
wine "$VORTEX_BENCH" "$VORTEX_FRAMES" "$xpid" "$wspid" $VORTEX_SIZES | tr -d "\r"
'
largest=$(printf '%s\n' $sizes | sort -t x -k1,1n -k2,2n | tail -n 1)
echo "measuring $sizes on a display of $largest ($frames frames per size and vortex)..." >&2
VORTEX_SIZES=$sizes "$ROOT/scripts/with-wine.sh" --screen "${largest}x24" bash -c "$measure" |
  grep '^RESULT' >>"$results"

echo "CPU milliseconds per frame, $frames frames each (the clock ticks of the X server and the"
echo "Wine server are 10 ms, so their figures are good to about $(awk -v f="$frames" 'BEGIN { printf "%.3f", 10 / f }') ms):"
awk '
  { key = $2 " " $3; program[key] = $4; total[key] = $4 + $5 + $6 }
  {
    printf "  %-10s %-12s program %6.3f  X server %6.3f  wineserver %6.3f  all %6.3f  (%d frames, %.1f ms/frame wall)\n",
           $2, $3 == "murkveil" ? "Murkveil" : "naive", $4, $5, $6, $4 + $5 + $6, $8, $7
  }
  END {
    small = program["1024x768 murkveil"]; large = program["3840x2160 murkveil"]
    if (small > 0 && large > 0)
      printf "Murkveil, program CPU 3840x2160 / 1024x768:                 %5.2f  (goal at most 1.20)\n", large / small
    m = total["3840x2160 murkveil"]; n = total["3840x2160 naive"]
    if (m > 0 && n > 0)
      printf "program + X + wineserver at 3840x2160, naive / Murkveil:    %5.2f  (goal at least 2.0)\n", n / m
  }' "$results"
