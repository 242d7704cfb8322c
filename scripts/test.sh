#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, runs the portable core natively under
# AddressSanitizer and UBSan and checks it with clang-tidy (.clang-tidy), runs the core,
# in-process and end-to-end tests under Wine on a private Xvfb, fuzzes the parsers for a short
# bounded time, and last builds the release and checks it under Wine (tests/release/test.sh).
# MURKVEIL_FUZZ_SECONDS sets the fuzzing time per target (default 15).
set -euo pipefail
. "$(dirname "$0")/lib.sh"
"$ROOT/scripts/build.sh"

failed=()

say "portable core, native, with sanitizers"
ctest --test-dir "$BUILD_NATIVE" --output-on-failure -j "$(nproc)" || failed+=(native-core)

# The portable core's sources are the ones under src/ that the native build compiles.
say "clang-tidy over the portable core"
[ -f "$BUILD_NATIVE/compile_commands.json" ] ||
  cmake -S "$ROOT" -B "$BUILD_NATIVE" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
if ! grep -o '"file": "[^"]*"' "$BUILD_NATIVE/compile_commands.json" | sed 's/^"file": "//; s/"$//' |
    grep "^$ROOT/src/" | sort -u |
    xargs -P 2 -n 4 clang-tidy -p "$BUILD_NATIVE" --quiet 2>"$BUILD_NATIVE/clang-tidy.log"; then
  tail -n 20 "$BUILD_NATIVE/clang-tidy.log"
  failed+=(clang-tidy)
fi

say "core, in-process and end-to-end tests under Wine"
"$ROOT/scripts/with-wine.sh" ctest --test-dir "$BUILD_WIN" --output-on-failure -j 4 \
  --timeout 180 || failed+=(wine)

seconds=${MURKVEIL_FUZZ_SECONDS:-15}
for fuzzer in "$BUILD_NATIVE"/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus="$BUILD_NATIVE/corpus/$name"
  mkdir -p "$corpus"
  say "fuzzing $name for ${seconds}s"
  if ! "$fuzzer" -max_total_time="$seconds" -print_final_stats=0 "$corpus" \
      >"$BUILD_NATIVE/$name.log" 2>&1; then
    tail -n 40 "$BUILD_NATIVE/$name.log"
    failed+=("$name")
  fi
done

say "the release under Wine, in a fresh prefix"
"$ROOT/tests/release/test.sh" || failed+=(release)

if [ ${#failed[@]} -gt 0 ]; then
  say "FAILED: ${failed[*]}"
  exit 1
fi
say "all tests passed"
