#!/usr/bin/env bash
# The cross build's emulator: runs a Windows program under Wine on the desk CTest gave its test
# (scripts/with-desks.sh), with that desk's display and Wine prefix, and with that run's Wine
# (lib.sh's wine_exec). Without a desk it runs on the environment's: a ctest by hand inside
# scripts/with-wine.sh, or CTest listing a test program's cases, which it does in its own process
# before it hands out any desk. A test on a monitor desk starts from one monitor of 1024x768,
# whatever the test before it left, and finds MURKVEIL_MONITOR_DESK set.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
given=${CTEST_RESOURCE_GROUP_0_DESKS:-${CTEST_RESOURCE_GROUP_0_MONITORS:-}}
if [ -n "$given" ]; then
  id=${given#id:}
  id=${id%%,*}
  display_var=MURKVEIL_DESK_${id}_DISPLAY prefix_var=MURKVEIL_DESK_${id}_PREFIX
  if [ -z "${!display_var:-}" ] || [ -z "${!prefix_var:-}" ]; then
    echo "on-desk: CTest gave desk '$id', which this run did not start" >&2
    exit 1
  fi
  export DISPLAY=${!display_var} WINEPREFIX=${!prefix_var}
  if [ -n "${CTEST_RESOURCE_GROUP_0_MONITORS:-}" ]; then
    reset_monitors || { echo "on-desk: desk $id's monitors cannot be laid out" >&2; exit 1; }
    export MURKVEIL_MONITOR_DESK=1
  fi
elif [ -n "${MURKVEIL_DESK_COUNT:-}" ] && [[ " $* " != *" --gtest_list_tests "* ]]; then
  # On desk 0 beside whatever test has it: a test that asks for no desk is declared wrong.
  echo "on-desk: a Wine test without RESOURCE_GROUPS desks:1 in a run on desks: $*" >&2
  exit 1
fi
wine_exec wine "$@"
