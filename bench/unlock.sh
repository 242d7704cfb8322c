#!/usr/bin/env bash
# How fast the right password gives the screen back: from Return in "Login" to the lock screen's
# window unmapped, and to the last process of Murkveil (the lock and its guardian) ended; beside it
# the floor program (bench/floor.cpp) closing its one full-screen window on Return, and the same
# floor with a small dialog standing over that window as "Login" stands over the lock
# ("floor.exe /dialog"), in the same run, the order alternating from round to round. Prints the
# medians and the median of the rounds' ratios; it judges nothing.
# Usage: bench/unlock.sh [ROUNDS]   (default 11)
# The lock blocks the system's keys (its keyboard hook sees the Return first); SYSLOCK=0 leaves
# them, for the hook's share.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
rounds=${1:-11}
bench_build
UNLOCK_WAIT="$BENCH_DIR/unlock_wait"
if [ ! -x "$UNLOCK_WAIT" ] || [ "$BENCH_ROOT/bench/unlock_wait.c" -nt "$UNLOCK_WAIT" ]; then
  cc -O2 -Wall -o "$UNLOCK_WAIT" "$BENCH_ROOT/bench/unlock_wait.c" -lX11 -lXtst
fi
folder=$(bench_folder unlock SysLock=${SYSLOCK:-1})
# The key and the password file for the password "pw" under that key, as the program writes them.
key=' abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX~'
printf '%s\r\n' "$key" >"$folder/vantor.key"
printf '\xD1\xD9\r\n' >"$folder/vantor.dat"  # 'p' + 'a', 'w' + 'b'
# The floor measured runs from a folder of its own, so that it is told apart from the one that
# keeps Wine's desktop process up.
mkdir -p "$BENCH_DIR/unlock-floor"
cp "$BENCH_ROOT/build/win/floor.exe" "$BENCH_DIR/unlock-floor/floor.exe"
export UNLOCK_WAIT ROUNDS="$rounds" FLOOR="$BENCH_DIR/unlock-floor/floor.exe" FOLDER="$folder"
export KEEPER="$BENCH_ROOT/build/win/floor.exe" FLOOR_MATCH="unlock-floor\\floor.exe"
export MATCH="bench\\unlock\\murkveil.exe" FOLDER_WIN=$(bench_windows_path "$folder")

measure='
visible() { xdotool search --onlyvisible "$@" 2>/dev/null | head -n 1; }
wait_for() { local id i; for i in $(seq 1 200); do id=$(visible "$@"); [ -n "$id" ] && { echo "$id"; return; }; sleep 0.05; done; return 1; }
# The floor'"'"'s full-screen window: the one of its windows without a title.
floor_screen() {
  local id; for id in $(xdotool search --onlyvisible --class "^floor\\.exe$" 2>/dev/null); do
    [ -z "$(xdotool getwindowname "$id")" ] && { echo "$id"; return; }
  done; return 1
}
run() { # KIND: one close, "<unmapped> <gone>" on stdout
  case $1 in
    floor|dialogfloor)
      local argument=; [ "$1" = dialogfloor ] && argument=/dialog
      wine "$FLOOR" $argument & local program=$! id
      wait_for --class "^floor\\.exe$" >/dev/null || return 1
      sleep 0.5; id=$(floor_screen) || return 1
      [ "$1" = floor ] && xdotool windowfocus --sync "$id"
      "$UNLOCK_WAIT" "$id" "$FLOOR_MATCH" ;;
    lock)
      (cd "$FOLDER" && wine murkveil.exe) & local program=$! id
      id=$(wait_for --class "^murkveil\\.exe$") || return 1  # the lock: nothing else shows yet
      sleep 1; xdotool key x; wait_for --name "^Login$" >/dev/null || return 1
      sleep 0.3; xdotool type pw
      "$UNLOCK_WAIT" "$id" "$MATCH" ;;
  esac
  wine "$END_FOLDER" "$FOLDER_WIN" >/dev/null 2>&1
  wait "$program"
  sleep 0.3
}
wine "$KEEPER" /keep & keeper=$!
sleep 1
for kind in floor dialogfloor lock; do run $kind >/dev/null; done  # warm the files and the server
for round in $(seq 1 "$ROUNDS"); do
  if [ $((round % 2)) = 1 ]; then f=$(run floor); d=$(run dialogfloor); m=$(run lock)
  else m=$(run lock); d=$(run dialogfloor); f=$(run floor); fi
  echo "ROUND $f $d $m"
done
kill $keeper
'
echo "unlocking $rounds times..." >&2
"$BENCH_ROOT/scripts/with-wine.sh" bash -c "$measure" | grep '^ROUND' | awk '
  function median(list, n,   i, j, t) {
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && list[j - 1] > list[j]; --j) {
      t = list[j]; list[j] = list[j - 1]; list[j - 1] = t
    }
    return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
  }
  { ++n; fu[n] = $2; fg[n] = $3; du[n] = $4; mu[n] = $6; mg[n] = $7
    ru[n] = $6 / $2; rd[n] = $6 / $4; rg[n] = $7 / $3 }
  END {
    printf "Return to the window unmapped: Murkveil %.4f s, floor %.4f s: ratio %.2f  (goal at most 1.20)\n",
           median(mu, n), median(fu, n), median(ru, n)
    printf "  against the floor with a dialog over its window (%.4f s): ratio %.2f\n",
           median(du, n), median(rd, n)
    printf "Return to the last process ended: Murkveil %.3f s, floor %.3f s: ratio %.2f  (goal under 0.5 s)\n",
           median(mg, n), median(fg, n), median(rg, n)
  }'
