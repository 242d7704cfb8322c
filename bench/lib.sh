# Shared by the benchmarks that start the real program: builds it, the floor program and map_wait,
# and lays out program folders. Sourced, never run.
BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH_DIR="$BENCH_ROOT/build/bench"
MAP_WAIT="$BENCH_DIR/map_wait"
export END_FOLDER="$BENCH_ROOT/build/win/end_folder.exe"

# bench_windows_path FOLDER: the folder as the program sees it, through Wine's Z: drive.
bench_windows_path() { local path=$1; echo "Z:${path//\//\\}"; }

bench_build() {
  # Sets the machine up and configures the cross build on a fresh checkout too.
  MURKVEIL_SKIP_NATIVE=1 "$BENCH_ROOT/scripts/build.sh" floor dialog_floor memory_probe end_folder murkveil \
    >/dev/null
  mkdir -p "$BENCH_DIR"
  if [ ! -x "$MAP_WAIT" ] || [ "$BENCH_ROOT/bench/map_wait.c" -nt "$MAP_WAIT" ]; then
    cc -O2 -Wall -o "$MAP_WAIT" "$BENCH_ROOT/bench/map_wait.c" -lX11
  fi
}

# bench_folder NAME KEY=VALUE...: a fresh program folder with murkveil.exe and those settings, a
# quiet lock (no system lock, no task log, the pointer left alone) unless they say otherwise.
bench_folder() {
  local folder="$BENCH_DIR/$1" setting
  shift
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "${MURKVEIL_EXE:-$BENCH_ROOT/build/win/murkveil.exe}" "$folder/murkveil.exe"
  {
    printf '[Murkveil]\r\n'
    for setting in "$@" SysLock=0 TaskLog=0 Cursor=7 Style=2 Setup=0; do printf '%s\r\n' "$setting"; done
  } >"$folder/vantor.ini"  # the first line of a key is the one read
  echo "$folder"
}
