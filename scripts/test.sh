#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, runs the portable core natively under
# AddressSanitizer and UBSan and checks it with clang-tidy (.clang-tidy), runs the core,
# in-process and end-to-end tests under Wine on desks (scripts/with-desks.sh: an Xvfb display and
# a Wine prefix each, one test at a time on each), fuzzes the parsers for a short bounded time, and
# builds the release and checks it under Wine (tests/release/test.sh), and checks that a restart
# under Wine brings the lock back (tests/restart/test.sh).
# The Wine tests run on each Wine that MURKVEIL_WINES names ("8 10" by default, the order they run
# in): 8 is this machine's, 10 Debian 13's in the chroot of scripts/wine10.sh; each on desks of
# its own, one Wine after the other, and each Wine's result and time are printed.
# MURKVEIL_DESKS sets the number of desks (lib.sh's desk_count follows the cores); with more than
# one, the other stages run beside the Wine tests, each printed whole once it ended.
# MURKVEIL_FUZZ_SECONDS sets the fuzzing time per target (default 15).
set -euo pipefail
. "$(dirname "$0")/lib.sh"
started=$(date +%s)
# The benchmarks are only built here, never run: a change that breaks one shows now, not at the
# next measurement.
"$ROOT/scripts/build.sh" all benchmarks
desks=$(desk_count)
# clang-tidy takes the cores that the desks leave, two at the least.
tidy_jobs=$(($(nproc) - desks))
[ "$tidy_jobs" -ge 2 ] || tidy_jobs=2

native_core() {
  say "portable core, native, with sanitizers"
  ctest --test-dir "$BUILD_NATIVE" --output-on-failure -j "$(nproc)"
}

# The sources under src/ that a build's compile commands name.
sources_of() {  # BUILD_DIR
  grep -o '"file": "[^"]*"' "$1/compile_commands.json" | sed 's/^"file": "//; s/"$//' |
    grep "^$ROOT/src/" | sort -u
}

# clang-tidy over every source of src/: the portable core as the native build compiles it, and
# the rest for the Windows target, with clang told the target and the mingw-w64 C++ headers.
clang_tidy() {
  say "clang-tidy over every source of the program"
  local build include args=()
  for build in "$BUILD_NATIVE" "$BUILD_WIN"; do
    [ -f "$build/compile_commands.json" ] ||
      cmake -S "$ROOT" -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  done
  while read -r include; do
    args+=("--extra-arg=-isystem$include")
  done < <(i686-w64-mingw32-g++-posix -E -x c++ -v - </dev/null 2>&1 |
    sed -n '/^#include <...> search starts here:/,/^End of search list./p' | sed -n 's|^ \(.*/c++.*\)|\1|p')
  if ! sources_of "$BUILD_NATIVE" |
      xargs -P "$tidy_jobs" -n 4 clang-tidy -p "$BUILD_NATIVE" --quiet \
        2>"$BUILD_NATIVE/clang-tidy.log" ||
     ! comm -23 <(sources_of "$BUILD_WIN") <(sources_of "$BUILD_NATIVE") |
      xargs -P "$tidy_jobs" -n 2 clang-tidy -p "$BUILD_WIN" --quiet \
        --extra-arg=--target=i686-w64-mingw32 "${args[@]}" 2>>"$BUILD_NATIVE/clang-tidy.log"; then
    grep -E -A3 '(error|warning): ' "$BUILD_NATIVE/clang-tidy.log" | head -n 40
    return 1
  fi
}

wines=$(wine_list)
# The tests of several monitors run on monitor desks (Xorg's dummy driver, which only root may
# start with a configuration of its own): two by default as root, none otherwise, when they are
# left out.
if [ -z "${MURKVEIL_MONITOR_DESKS:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then MURKVEIL_MONITOR_DESKS=2; else MURKVEIL_MONITOR_DESKS=0; fi
fi
export MURKVEIL_MONITOR_DESKS
monitor_tests=()
[ "$MURKVEIL_MONITOR_DESKS" -gt 0 ] || monitor_tests=(--label-exclude monitors)
# CTest runs a desk's tests one at a time, and a monitor desk's beside them.
wine_tests_on() {  # VERSION
  local resources
  resources="$(wine_build "$1")/desks/resources.json"
  say "core, in-process and end-to-end tests under Wine $1, on $desks desk(s)" \
    "and $MURKVEIL_MONITOR_DESKS monitor desk(s)"
  MURKVEIL_WINE=$1 "$ROOT/scripts/with-desks.sh" --count "$desks" ctest --test-dir "$BUILD_WIN" \
    --output-on-failure -j $((desks + MURKVEIL_MONITOR_DESKS)) \
    --resource-spec-file "$resources" --timeout 180 "${monitor_tests[@]}"
}
wine_results=()
wine_tests() {
  local wine from rc=0 one
  for wine in $wines; do
    from=$(date +%s)
    one=0
    wine_tests_on "$wine" || one=$?
    [ "$one" = 0 ] || rc=1
    wine_results+=("Wine $wine: $([ "$one" = 0 ] && echo passed || echo FAILED) in $(($(date +%s) - from)) s")
  done
  return $rc
}

fuzz() {  # FUZZER
  local name corpus seconds=${MURKVEIL_FUZZ_SECONDS:-15}
  name=$(basename "$1")
  corpus="$BUILD_NATIVE/corpus/$name"
  mkdir -p "$corpus"
  say "fuzzing $name for ${seconds}s"
  if ! "$1" -max_total_time="$seconds" -print_final_stats=0 "$corpus" \
      >"$BUILD_NATIVE/$name.log" 2>&1; then
    tail -n 40 "$BUILD_NATIVE/$name.log"
    return 1
  fi
}

release() {
  say "the release under Wine, in a fresh prefix"
  "$ROOT/tests/release/test.sh"
}

stages=(native_core clang_tidy)
for fuzzer in "$BUILD_NATIVE"/fuzz_*; do
  [ -x "$fuzzer" ] && stages+=("fuzz $fuzzer")
done
restart() {
  say "a restart under Wine, in a prefix of its own"
  "$ROOT/tests/restart/test.sh"
}

stages+=(release restart)

failed=()
# A stage's name in the summary: the fuzzer's for a fuzzing stage.
stage_name() { local s=$1; [[ $s == fuzz\ * ]] && basename "${s#fuzz }" || echo "$s"; }
# Runs a stage and says how long it took.
timed() {
  local from rc=0
  from=$(date +%s)
  $1 || rc=$?
  say "$(stage_name "$1"): $(($(date +%s) - from)) s"
  return $rc
}

if [ "$desks" -gt 1 ]; then
  # Beside the Wine tests: none of these uses a desk (the release and restart checks have a
  # prefix and an Xvfb of their own). Their logs wait in build/stages until the Wine tests have ended.
  mkdir -p "$ROOT/build/stages"
  pids=()
  for i in "${!stages[@]}"; do
    log="$ROOT/build/stages/$i.log"
    # At a lower priority: the Wine tests wait for windows and pixels against the clock.
    (set +e; renice -n 10 "$BASHPID" >/dev/null; timed "${stages[$i]}") >"$log" 2>&1 &
    pids[$i]=$!
  done
  timed wine_tests || failed+=(wine)
  for i in "${!stages[@]}"; do
    rc=0
    wait "${pids[$i]}" || rc=$?
    cat "$ROOT/build/stages/$i.log"
    [ "$rc" = 0 ] || failed+=("$(stage_name "${stages[$i]}")")
  done
else
  for stage in "${stages[@]:0:2}"; do timed "$stage" || failed+=("$(stage_name "$stage")"); done
  timed wine_tests || failed+=(wine)
  for stage in "${stages[@]:2}"; do timed "$stage" || failed+=("$(stage_name "$stage")"); done
fi

for line in "${wine_results[@]}"; do say "$line"; done
if [[ " $wines " == *" 10 "* ]]; then
  say "disk taken by Wine 10: $(du -sh --one-file-system "$ROOT/build/wine10" | cut -f1)" \
    "(the chroot $(du -sh --one-file-system "$WINE10_ROOT" | cut -f1), the rest its desks' prefixes)"
fi
seconds=$(($(date +%s) - started))
if [ ${#failed[@]} -gt 0 ]; then
  say "FAILED: ${failed[*]} (${seconds} s, $desks desk(s))"
  exit 1
fi
say "all tests passed in ${seconds} s on $desks desk(s)"
