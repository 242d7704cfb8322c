#!/usr/bin/env bash
# What a vortex frame costs on screens of 1024x768, 1920x1080 and 3840x2160, against the floor
# that does the same work and nothing else (bench/lines_floor.cpp: the same lines drawn with the
# same pens into a DIB, each line's box copied to a window; "bare", the same with no copy): CPU
# time per frame of the program itself, the X server and the Wine server, each apart, for the lock
# screen's own frames, for a naive vortex that repaints the whole window after each frame
# (bench/vortex_bench.cpp) and for the floor; then the ratios the vortex is judged by, each the
# median of the rounds' ratios. One display of the largest size holds every run; in each round
# the lock screen's benchmark and the floor run in turn (which goes first alternating), each
# making every size in turn and taking turns in chunks between its two vortices, so the load of a
# shared machine falls on every figure alike. Prints figures; it judges nothing.
# Usage: bench/vortex.sh [FRAMES [ROUNDS]]   (default 2000 frames per size and vortex, in 4
# rounds; VORTEX_SIZES="1024x768 3840x2160" picks sizes)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
frames=${1:-2000}
rounds=${2:-4}
sizes=${VORTEX_SIZES:-1024x768 1920x1080 3840x2160}
MURKVEIL_SKIP_NATIVE=1 "$ROOT/scripts/build.sh" vortex_bench lines_floor >/dev/null
export VORTEX_BENCH="$ROOT/build/win/vortex_bench.exe" LINES_FLOOR="$ROOT/build/win/lines_floor.exe"
export VORTEX_FRAMES=$(( (frames + rounds - 1) / rounds )) VORTEX_ROUNDS="$rounds"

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
for round in $(seq 1 "$VORTEX_ROUNDS"); do
  programs="$VORTEX_BENCH $LINES_FLOOR"
  [ $((round % 2)) = 1 ] || programs="$LINES_FLOOR $VORTEX_BENCH"
  for program in $programs; do
    wine "$program" "$VORTEX_FRAMES" "$xpid" "$wspid" $VORTEX_SIZES | tr -d "\r" |
      sed "s/^RESULT/RESULT $round/"
  done
done
'
largest=$(printf '%s\n' $sizes | sort -t x -k1,1n -k2,2n | tail -n 1)
echo "measuring $sizes on a display of $largest ($rounds rounds of $VORTEX_FRAMES frames per size and vortex)..." >&2
VORTEX_SIZES=$sizes "$ROOT/scripts/with-wine.sh" --screen "${largest}x24" bash -c "$measure" |
  grep '^RESULT' | awk -v tick="$(awk -v f="$frames" 'BEGIN { printf "%.3f", 10 / f }')" '
  function median(list, n,   i, j, t) {
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && list[j - 1] > list[j]; --j) {
      t = list[j]; list[j] = list[j - 1]; list[j - 1] = t
    }
    return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
  }
  # RESULT round size vortex program xserver wineserver wall frames
  {
    round = $2; size = $3; kind = $4
    if (!((size) in seen)) { seen[size] = 1; order[++sizes] = size }
    if (round > rounds) rounds = round
    program[round, size, kind] = $5; total[round, size, kind] = $5 + $6 + $7
    sum[size, kind, "p"] += $5 * $9; sum[size, kind, "x"] += $6 * $9; sum[size, kind, "w"] += $7 * $9
    sum[size, kind, "t"] += $8 * $9; count[size, kind] += $9
  }
  # The median over the rounds of what[a] / what[b] at a size ("p": the program, "t": all three).
  function ratio(size, a, b, which,   r, n, q) {
    n = 0
    for (r = 1; r <= rounds; ++r) {
      if (which == "p" && program[r, size, b] > 0) q[++n] = program[r, size, a] / program[r, size, b]
      if (which == "t" && total[r, size, b] > 0) q[++n] = total[r, size, a] / total[r, size, b]
    }
    return n ? median(q, n) : 0
  }
  END {
    printf "CPU milliseconds per frame over all rounds (the clock ticks of the X server and the Wine\n"
    printf "server are 10 ms, so their figures are good to about %s ms):\n", tick
    split("murkveil naive floor bare", kinds, " ")
    name["murkveil"] = "Murkveil"; name["naive"] = "naive"; name["floor"] = "lines floor"
    name["bare"] = "floor, bare"
    for (s = 1; s <= sizes; ++s) for (k = 1; k <= 4; ++k) {
      size = order[s]; kind = kinds[k]; c = count[size, kind]
      if (!c) continue
      p = sum[size, kind, "p"] / c; x = sum[size, kind, "x"] / c; w = sum[size, kind, "w"] / c
      printf "  %-10s %-12s program %6.3f  X server %6.3f  wineserver %6.3f  all %6.3f  (%d frames, %.1f ms/frame wall)\n",
             size, name[kind], p, x, w, p + x + w, c, sum[size, kind, "t"] / c
    }
    printf "Ratios, medians over %d rounds:\n", rounds
    for (s = 1; s <= sizes; ++s) {
      size = order[s]
      printf "  %-10s program ÷ lines floor %5.2f (goal at most 1.00)   all three ÷ lines floor %5.2f (goal at most 0.90)\n",
             size, ratio(size, "murkveil", "floor", "p"), ratio(size, "murkveil", "floor", "t")
      printf "  %-10s program ÷ bare floor  %5.2f                      all three ÷ bare floor  %5.2f\n",
             size, ratio(size, "murkveil", "bare", "p"), ratio(size, "murkveil", "bare", "t")
    }
    if (count["3840x2160", "naive"])
      printf "  3840x2160  all three, naive ÷ Murkveil %5.2f (goal at least 2.0)\n",
             ratio("3840x2160", "naive", "murkveil", "t")
  }'
