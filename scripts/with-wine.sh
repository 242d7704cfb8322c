#!/usr/bin/env bash
# Runs a command with the project's Wine prefix and a private Xvfb of its own, then ends both.
# Usage: scripts/with-wine.sh [--screen WxHxD] command...
set -euo pipefail
. "$(dirname "$0")/lib.sh"
size=1024x768x24
if [ "${1:-}" = --screen ]; then size=$2; shift 2; fi
wine_prefix
start_xvfb "$size"
trap 'stop_wine; stop_xvfb' EXIT
wineserver -p
set +e
"$@"
rc=$?
exit $rc
