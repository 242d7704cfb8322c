#!/usr/bin/env bash
# How long a start takes until its window is on the screen, against the platform's floor (bench/
# floor.cpp: one topmost full-screen window, nothing else): the seconds from starting `wine
# PROGRAM` to the X server's MapNotify of the lock screen ("Setup"=0) and of the settings dialog
# ("Setup"=1). Each Murkveil start is paired with a floor start just before or after it, the order
# alternating from round to round, on a Wine server kept warm; the ratios are the medians of the
# pairs'. Prints figures; it judges nothing. Usage: bench/start.sh [ROUNDS]   (default 21)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
rounds=${1:-21}
bench_build
export MAP_WAIT ROUNDS="$rounds" FLOOR="$BENCH_ROOT/build/win/floor.exe"
export LOCK_DIR=$(bench_folder start-lock Setup=0) SETUP_DIR=$(bench_folder start-setup Setup=1)
export LOCK_WIN=$(bench_windows_path "$LOCK_DIR") SETUP_WIN=$(bench_windows_path "$SETUP_DIR")

measure='
run() { # KIND: one start, its seconds on stdout
  case $1 in
    floor) "$MAP_WAIT" --fullscreen -- wine "$FLOOR" ;;
    lock) "$MAP_WAIT" --fullscreen -- wine "$LOCK_DIR/murkveil.exe" ;;
    setup) "$MAP_WAIT" -- wine "$SETUP_DIR/murkveil.exe" ;;
  esac | cut -d" " -f1
  # A lock ended at its MapNotify may have started its guardian, which would bring it back.
  case $1 in
    lock) wine "$END_FOLDER" "$LOCK_WIN" >/dev/null 2>&1 ;;
    setup) wine "$END_FOLDER" "$SETUP_WIN" >/dev/null 2>&1 ;;
  esac
  sleep "${START_GAP:-0.3}"  # the ended program leaves the Wine server and the X server
}
wine "$FLOOR" /keep & keeper=$!
sleep 1
# The first start makes the scramble key; the next ones warm the files and the server.
for kind in floor lock setup floor lock setup; do run $kind >/dev/null; done
for round in $(seq 1 "$ROUNDS"); do
  for murkveil in lock setup; do
    if [ $((round % 2)) = 1 ]; then f=$(run floor); m=$(run $murkveil)
    else m=$(run $murkveil); f=$(run floor); fi
    echo "PAIR $murkveil $f $m"
  done
done
kill $keeper
'
echo "starting each $rounds times..." >&2
"$BENCH_ROOT/scripts/with-wine.sh" bash -c "$measure" | grep '^PAIR' | awk -v rounds="$rounds" '
  function median(list, n,   i, j, t) {
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && list[j - 1] > list[j]; --j) {
      t = list[j]; list[j] = list[j - 1]; list[j - 1] = t
    }
    return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
  }
  { n[$2]++; floor[$2, n[$2]] = $3; prog[$2, n[$2]] = $4; ratio[$2, n[$2]] = $4 / $3 }
  END {
    split("lock setup", kinds, " ")
    goal["lock"] = "1.10"; goal["setup"] = "1.30"
    what["lock"] = "lock screen, \"Setup\"=0"; what["setup"] = "settings dialog, \"Setup\"=1"
    for (k = 1; k <= 2; ++k) {
      kind = kinds[k]; c = n[kind]
      for (i = 1; i <= c; ++i) { f[i] = floor[kind, i]; p[i] = prog[kind, i]; r[i] = ratio[kind, i] }
      mf = median(f, c); mp = median(p, c); mr = median(r, c)
      printf "start to %-29s %.3f s, floor %.3f s (medians of %d): ratio %.2f  (goal at most %s)\n",
             what[kind] " mapped:", mp, mf, c, mr, goal[kind]
    }
  }'
