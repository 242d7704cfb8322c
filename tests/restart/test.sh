#!/usr/bin/env bash
# A restart does not open the lock, under Wine in a prefix of its own (build/wineprefix-restart) on
# a private Xvfb: `wineserver -k` ends every process of the prefix at once, as a power cut or a
# forced sign-out does, and a plain `wine wineboot` runs the prefix's Run values, as a sign-in
# does. A lock ended so comes back at the next sign-in; the right password takes the value away, and
# the sign-in after that brings nothing; with RelockAfterRestart=0 no value is written.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib.sh"

prefix="$ROOT/build/wineprefix-restart"
if [ -z "${MURKVEIL_RESTART_TEST_INSIDE:-}" ]; then
  MURKVEIL_SKIP_NATIVE=1 "$ROOT/scripts/build.sh" murkveil >/dev/null
  MURKVEIL_WINEPREFIX="$prefix" MURKVEIL_RESTART_TEST_INSIDE=1 exec "$ROOT/scripts/with-wine.sh" "$0"
fi

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); say "FAILED: $*"; }
# same WHAT EXPECTED ACTUAL
same() { if [ "$2" = "$3" ]; then pass; else fail "$1: expected '$2', got '$3'"; fi; }

work="$ROOT/build/restart-test"
rm -rf "$work" && mkdir -p "$work/logs"
cp "$BUILD_WIN/murkveil.exe" "$work/"
exe=$(winepath -w "$work/murkveil.exe" 2>/dev/null)
# The lock's current folder, where its logs go: not the program folder, and not Windows' choice at
# a sign-in.
logs=$(winepath -w "$work/logs" 2>/dev/null)
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
# The program's value under the Run key; empty when there is none.
run_value() {
  wine reg query "$run_key" /v Murkveil 2>/dev/null | tr -d '\r' | sed -n 's/^ *Murkveil *REG_SZ *//p'
}
# How many processes run the program file of the folder (the lock and its two guardians).
processes() {
  local p n=0
  for p in /proc/[0-9]*; do
    { tr '\0' ' ' <"$p/cmdline"; } 2>/dev/null | grep -qF "$exe" && n=$((n + 1))
  done
  echo "$n"
}
# wait_for COUNT SECONDS: until that many processes run; the count at the end.
wait_for() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    [ "$(processes)" = "$1" ] && break
    sleep 0.1
  done
  processes
}
settings() {
  printf '[Murkveil]\r\nSetup=0\r\nSysLock=0\r\nTaskLog=0\r\nStyle=2\r\nShowFailures=0\r\n%s' \
    "${1:+$1$'\r\n'}" >"$work/vantor.ini"
}
# The owner's unlock: a key brings "Login", and the password (empty: no password file was there,
# so the lock made one) is given with Return.
unlock() {
  sleep 1
  xdotool key x
  sleep 1
  xdotool key Return
}

say "a lock, then a power cut"
settings
(cd "$work/logs" && wine "$exe" /s </dev/null >/dev/null 2>&1 &)
same "the lock and its guardians are up" 3 "$(wait_for 3 20)"
same "the next sign-in is named, in the lock's folder" "\"$exe\" /signin \"$logs\"" "$(run_value)"
wineserver -k
wineserver -w
same "the power cut ended every process" 0 "$(wait_for 0 10)"

say "the sign-in after it"
wineserver -p
wine wineboot </dev/null >/dev/null 2>&1 || true
same "the sign-in brought the lock and its guardians back" 3 "$(wait_for 3 30)"
# A wrong password first: it is logged where the lock before the power cut logged.
sleep 1
xdotool key x
sleep 1
xdotool type bad
xdotool key Return
sleep 1
same "the wrong password is logged in the lock's folder" 1 \
  "$(cat "$work/logs/incorrect.txt" 2>/dev/null | wc -l)"
xdotool key BackSpace BackSpace BackSpace BackSpace Return
same "the right password ended every process" 0 "$(wait_for 0 15)"
same "the right password took the value away" "" "$(run_value)"
wine wineboot </dev/null >/dev/null 2>&1 || true
sleep 3
same "the sign-in after the unlock brought nothing" 0 "$(processes)"

say "RelockAfterRestart=0"
settings "RelockAfterRestart=0"
(cd "$work" && wine "$exe" /s </dev/null >/dev/null 2>&1 &)
same "the lock and its guardians are up" 3 "$(wait_for 3 20)"
same "no value is written" "" "$(run_value)"
unlock
same "the right password ended every process" 0 "$(wait_for 0 15)"

say "restart test: $passed passed, $failed failed"
[ "$failed" = 0 ] && rm -rf "$work"
[ "$failed" = 0 ]
