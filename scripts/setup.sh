#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, and the Debian 13 chroot with the second
# Wine (scripts/wine10.sh); does nothing when all is there.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

PACKAGES=(wine wine32:i386 fonts-wine fonts-liberation
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  cmake make ninja-build googletest g++ clang libclang-rt-14-dev clang-tidy clang-format
  xvfb xauth xdotool imagemagick x11-utils libx11-dev libxtst-dev locales
  nsis zip unzip
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils debootstrap)

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  missing=(i386-architecture)
fi
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  [ "$(id -u)" -eq 0 ] ||
    die "these packages are missing and installing them needs root: ${missing[*]}"
  say "installing: ${missing[*]}"
  dpkg --add-architecture i386
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q "${PACKAGES[@]}"
fi
# The second Wine, when the tests are to run on it (MURKVEIL_WINES).
if [[ " $(wine_list) " == *" 10 "* ]]; then "$ROOT/scripts/wine10.sh" make; fi
