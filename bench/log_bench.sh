#!/usr/bin/env bash
# The activity log under load, under Wine and Xvfb (see bench/README.md):
#   bench/log_bench.sh [APPENDS]     # default 200 appends per size
# Runs the log view, then the edit control it replaced.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
n=${1:-200}
q_build windows --target log_bench >/dev/null
trap q_cleanup EXIT
Q_FORCE_XVFB=1 q_start_xvfb
q_wine_prefix "$PWD/build/wineprefix-bench-log"
wine build/windows/bench/log_bench.exe "$n"
wine build/windows/bench/log_bench.exe --edit "$((n / 10 > 0 ? n / 10 : 1))"
