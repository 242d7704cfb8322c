#!/usr/bin/env bash
# Runs a command with the tests' Wine prefix and a private Xvfb of its own, then ends both.
# Usage: scripts/with-wine.sh [--screen WxHxD] command...
set -euo pipefail
. "$(dirname "$0")/lib.sh"
size=1024x768x24
if [ "${1:-}" = --screen ]; then size=$2; shift 2; fi
export MURKVEIL_WINEPREFIX="${MURKVEIL_WINEPREFIX:-$ROOT/build/wineprefix-test}"
wine_prefix unmanaged
start_xvfb "$size"
trap 'stop_wine; stop_xvfb' EXIT
wineserver -p
# Wine's own services start with the first program and keep its output open; started here with
# no output of theirs, they never hold a pipe of the command's (which would hang a reader).
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
set +e
"$@"
rc=$?
exit $rc
