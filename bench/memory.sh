#!/usr/bin/env bash
# What the lock holds in memory, style by style, on screens of 1024x768 and 3840x2160: the private
# bytes (committed private memory, as Windows counts them) of the locked program two seconds after
# its lock screen appeared ("Setup"=0), less those of the floor program (bench/floor.cpp), in
# full-screen 32-bit buffers (width x height x 4 bytes); beside them the same for the resident
# anonymous memory Linux reports. Style 1 has a decoy picture of the screen's size, style 4 a small
# tile. Prints figures; it judges nothing.
# Usage: bench/memory.sh   (MEMORY_SIZES="3840x2160" picks sizes; MURKVEIL_EXE another build)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
sizes=${MEMORY_SIZES:-1024x768 3840x2160}
bench_build
export MAP_WAIT FLOOR="$BENCH_ROOT/build/win/floor.exe" PROBE="$BENCH_ROOT/build/win/memory_probe.exe"

for size in $sizes; do
  width=${size%x*} height=${size#*x}
  # The decoy picture's name for this size: only the listed widths and heights have a piece.
  case $width in 1280|1024|800|640) wpiece=$width ;; *) wpiece= ;; esac
  case $height in 1024|768|600|480) hpiece=$height ;; *) hpiece= ;; esac
  export FOLDERS=
  for style in 1 2 3 4 5; do
    folder=$(bench_folder "memory-$style" Style=$style Tile=tile.bmp)
    FOLDERS="$FOLDERS $folder"
  done
  convert -size "${width}x${height}" gradient:navy-orange "BMP3:$BENCH_DIR/memory-1/${wpiece}X${hpiece}.BMP"
  convert -size 64x48 gradient:green-yellow "BMP3:$BENCH_DIR/memory-4/tile.bmp"
  echo "measuring $size..." >&2
  "$BENCH_ROOT/scripts/with-wine.sh" --screen "${size}x24" bash -c '
    measure() { # CLASS COMMAND...: "<private bytes> <RssAnon KiB>"
      local class=$1; shift
      local out
      out=$("$MAP_WAIT" --fullscreen --settle 2 --then "wine \"$PROBE\" $class | tr -d \"\\r\"" -- "$@")
      echo "$(echo "$out" | sed -n 2p) $(echo "$out" | sed -n 1p | cut -d" " -f2)"
    }
    wine "$FLOOR" /keep & keeper=$!
    sleep 1
    echo "FLOOR $(measure Floor wine "$FLOOR")"
    style=0
    for folder in $FOLDERS; do
      style=$((style + 1))
      echo "STYLE $style $(measure MurkveilLockScreen wine "$folder/murkveil.exe")"
      # The guardian would bring the ended lock back over the next style.
      wine "$END_FOLDER" "Z:${folder//\//\\}" >/dev/null 2>&1
    done
    kill $keeper
  ' | awk -v size="$size" -v buffer=$((width * height * 4)) '
    $1 == "FLOOR" { bytes = $2; kib = $3 }
    $1 == "STYLE" {
      printf "%-10s style %d  private bytes %6.1f MiB: %5.2f buffers above the floor   resident anonymous %5.2f\n",
             size, $2, $3 / 1048576, ($3 - bytes) / buffer, ($4 - kib) * 1024 / buffer
    }'
done
