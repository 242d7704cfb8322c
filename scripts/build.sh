#!/usr/bin/env bash
# Builds murkveil.exe and every test program (cross build, build/win) and the portable core's
# native tests (build/native). The program lands in build/win/murkveil.exe.
# Usage: scripts/build.sh [cross-build targets...]   (none: everything)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
"$ROOT/scripts/setup.sh"
cd "$ROOT"
[ -f "$BUILD_WIN/CMakeCache.txt" ] || cmake --preset mingw-cross >/dev/null
cmake --build "$BUILD_WIN" --parallel ${1:+--target "$@"}
if [ "${MURKVEIL_SKIP_NATIVE:-0}" != 1 ]; then
  [ -f "$BUILD_NATIVE/CMakeCache.txt" ] || cmake --preset native-core >/dev/null
  cmake --build "$BUILD_NATIVE" --parallel
fi
say "built $BUILD_WIN/murkveil.exe"
