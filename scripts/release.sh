#!/usr/bin/env bash
# Makes a release in build/release/: murkveil-<version>-win32.zip (the program, the same file as
# murkveil.scr, README.txt, LICENSE.txt), murkveil-<version>-setup.exe (a per-user installer) and
# SHA256SUMS for both. The version is the one in CMakeLists.txt's project(); the README's
# "Version:" line is brought in line with it.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
"$ROOT/scripts/setup.sh"
cd "$ROOT"

grep -q '^Version: ' README.md || die "README.md has no \"Version: \" line"

build="$ROOT/build/release-build"
out="$ROOT/build/release"
max_bytes=$((600 * 1024))

# A build of its own: optimised, stripped, statically linked, no tests; each function and datum in
# a section of its own, so that the linker leaves out what nothing calls (of the C++ library too).
# Optimised as the tested and measured build is (-O2): -O3 made the program 75 KB larger.
cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DMURKVEIL_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-ffunction-sections -fdata-sections" \
  -DCMAKE_EXE_LINKER_FLAGS="-s -Wl,--gc-sections" >/dev/null
cmake --build "$build" --parallel --target murkveil
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || die "no project version in $build/CMakeCache.txt"
exe="$build/murkveil.exe"
bytes=$(stat -c %s "$exe")
[ "$bytes" -le "$max_bytes" ] || die "murkveil.exe is $bytes bytes, more than $max_bytes"

stage="$build/package"
rm -rf "$stage"
mkdir -p "$stage" "$out"
cp "$exe" "$stage/murkveil.exe"
cp "$exe" "$stage/murkveil.scr"
# Windows' own editors expect CR LF.
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$ROOT/packaging/README.txt" >"$stage/README.txt"
sed -e 's/$/\r/' "$ROOT/LICENSE" >"$stage/LICENSE.txt"

zip="murkveil-$version-win32.zip"
setup="murkveil-$version-setup.exe"
rm -f "$out"/murkveil-*-win32.zip "$out"/murkveil-*-setup.exe "$out/SHA256SUMS"
(cd "$stage" && zip -X -q "$out/$zip" murkveil.exe murkveil.scr README.txt LICENSE.txt)
makensis -V2 -WX -DVERSION="$version" -DSTAGE="$stage" -DICON="$ROOT/res/murkveil.ico" \
  -DOUTFILE="$out/$setup" "$ROOT/packaging/murkveil.nsi" >/dev/null
(cd "$out" && sha256sum "$zip" "$setup" >SHA256SUMS)

if ! grep -qx "Version: $version" README.md; then
  sed -i "s/^Version: .*/Version: $version/" README.md
  say "README.md's Version line now says $version: commit it with the version"
fi
# The README gives the program's size as this release has it.
size="$((bytes / 1024)) KB ($(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$bytes") bytes in $version)"
if ! grep -qF "\`murkveil.exe\` is $size" README.md; then
  sed -i "s/^\`murkveil.exe\` is [0-9]* KB ([0-9,]* bytes in [0-9.]*)/\`murkveil.exe\` is $size/" \
    README.md
  say "README.md now gives murkveil.exe as $size: commit it"
fi
say "murkveil.exe $version: $bytes bytes ($((bytes / 1024)) KB)"
say "release in $out: $zip, $setup, SHA256SUMS"
