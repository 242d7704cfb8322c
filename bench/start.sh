#!/usr/bin/env bash
# How long a start takes until its window is on the screen, against floors that do the same work
# and nothing else: the seconds from starting `wine PROGRAM` to the X server's MapNotify of the
# lock screen ("Setup"=0) in styles 2, 3 and 5, against the full-screen floor (bench/floor.cpp: one
# topmost full-screen window, nothing else), and of the settings dialog ("Setup"=1), against the
# dialog floor (bench/dialog_floor.cpp: a window with the dialog's controls) with the full-screen
# floor beside. Each screen size runs on a display of its own; in each round every program starts
# once, the order reversed from round to round, on a Wine server kept warm; a ratio is the median
# of the rounds' ratios. Prints figures; it judges nothing.
# Usage: bench/start.sh [ROUNDS]   (default 11; START_SIZES="1024x768 3840x2160" picks sizes)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
rounds=${1:-11}
sizes=${START_SIZES:-1024x768 3840x2160 11520x2160}
bench_build
export MAP_WAIT ROUNDS="$rounds" FLOOR="$BENCH_ROOT/build/win/floor.exe"
export DIALOG_FLOOR="$BENCH_ROOT/build/win/dialog_floor.exe"
for style in 2 3 5; do
  folder=$(bench_folder start-lock$style Setup=0 Style=$style)
  export LOCK${style}_DIR="$folder" LOCK${style}_WIN="$(bench_windows_path "$folder")"
done
export SETUP_DIR=$(bench_folder start-setup Setup=1)
export SETUP_WIN=$(bench_windows_path "$SETUP_DIR")

measure='
run() { # KIND: one start, its seconds on stdout
  case $1 in
    floor) "$MAP_WAIT" --fullscreen -- wine "$FLOOR" ;;
    dialogfloor) "$MAP_WAIT" -- wine "$DIALOG_FLOOR" ;;
    lock*) dir=${1^^}_DIR; "$MAP_WAIT" --fullscreen -- wine "${!dir}/murkveil.exe" ;;
    setup) "$MAP_WAIT" -- wine "$SETUP_DIR/murkveil.exe" ;;
  esac | cut -d" " -f1
  # A lock ended at its MapNotify may have started its guardian, which would bring it back.
  case $1 in
    lock*|setup) win=${1^^}_WIN; wine "$END_FOLDER" "${!win}" >/dev/null 2>&1 ;;
  esac
  sleep "${START_GAP:-0.3}"  # the ended program leaves the Wine server and the X server
}
wine "$FLOOR" /keep & keeper=$!
sleep 1
kinds="floor dialogfloor lock2 lock3 lock5 setup"
reversed="setup lock5 lock3 lock2 dialogfloor floor"
# The first start makes the scramble key; the next ones warm the files and the server.
for kind in $kinds $kinds; do run $kind >/dev/null; done
for round in $(seq 1 "$ROUNDS"); do
  line="ROUND"
  order=$kinds; [ $((round % 2)) = 1 ] || order=$reversed
  declare -A took=()
  for kind in $order; do took[$kind]=$(run $kind); done
  for kind in $kinds; do line="$line $kind=${took[$kind]}"; done
  echo "$line"
done
kill $keeper
'
for size in $sizes; do
  echo "starting each program $rounds times at $size..." >&2
  "$BENCH_ROOT/scripts/with-wine.sh" --screen "${size}x24" bash -c "$measure" | { grep '^ROUND' || true; } |
    sed "s/^ROUND/ROUND $size/"
done | awk '
  function median(list, n,   i, j, t) {
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && list[j - 1] > list[j]; --j) {
      t = list[j]; list[j] = list[j - 1]; list[j - 1] = t
    }
    return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
  }
  {
    size = $2; if (!(size in rounds)) order[++sizes] = size
    r = ++rounds[size]
    for (i = 3; i <= NF; ++i) { split($i, kv, "="); took[size, kv[1], r] = kv[2] }
  }
  # The median of the rounds ratios of A to B at a size, and the medians of each.
  function report(size, a, b, what, goal,   c, i, x, y, q) {
    c = rounds[size]
    for (i = 1; i <= c; ++i) {
      x[i] = took[size, a, i]; y[i] = took[size, b, i]; q[i] = took[size, a, i] / took[size, b, i]
    }
    printf "  %-44s %.3f s ÷ %.3f s: %.2f%s\n", what, median(x, c), median(y, c), median(q, c),
           goal == "" ? "" : "  (goal at most " goal ")"
  }
  END {
    split("1024x768=1.10 3840x2160=1.15 11520x2160=1.30", g, " ")
    for (i in g) { split(g[i], kv, "="); lockGoal[kv[1]] = kv[2] }
    for (s = 1; s <= sizes; ++s) {
      size = order[s]
      printf "%s, medians of %d rounds:\n", size, rounds[size]
      for (style = 2; style <= 5; style += (style == 3 ? 2 : 1))
        report(size, "lock" style, "floor", "lock mapped, style " style ", ÷ full-screen floor",
               lockGoal[size])
      report(size, "setup", "dialogfloor", "settings dialog mapped ÷ dialog floor",
             size == "11520x2160" ? "" : "1.10")
      report(size, "setup", "floor", "settings dialog mapped ÷ full-screen floor", "")
      report(size, "dialogfloor", "floor", "dialog floor ÷ full-screen floor", "")
    }
  }'
