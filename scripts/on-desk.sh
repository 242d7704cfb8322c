#!/usr/bin/env bash
# The cross build's emulator: runs a Windows program under Wine on the desk CTest gave its test
# (scripts/with-desks.sh), with that desk's display and Wine prefix. Without a desk it runs on the
# environment's: a ctest by hand inside scripts/with-wine.sh, or CTest listing a test program's
# cases, which it does in its own process before it hands out any desk.
set -euo pipefail
if [ -n "${CTEST_RESOURCE_GROUP_0_DESKS:-}" ]; then
  id=${CTEST_RESOURCE_GROUP_0_DESKS#id:}
  id=${id%%,*}
  display_var=MURKVEIL_DESK_${id}_DISPLAY prefix_var=MURKVEIL_DESK_${id}_PREFIX
  if [ -z "${!display_var:-}" ] || [ -z "${!prefix_var:-}" ]; then
    echo "on-desk: CTest gave desk '$id', which this run did not start" >&2
    exit 1
  fi
  export DISPLAY=${!display_var} WINEPREFIX=${!prefix_var}
elif [ -n "${MURKVEIL_DESK_COUNT:-}" ] && [[ " $* " != *" --gtest_list_tests "* ]]; then
  # On desk 0 beside whatever test has it: a test that asks for no desk is declared wrong.
  echo "on-desk: a Wine test without RESOURCE_GROUPS desks:1 in a run on desks: $*" >&2
  exit 1
fi
exec wine "$@"
