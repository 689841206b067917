#!/usr/bin/env bash
# The activity log under load, under Wine and Xvfb (see bench/README.md):
#   bench/log_bench.sh [APPENDS]     # default 200 appends per size
#   bench/log_bench.sh --flood [TURNS] [EARLIER_EXE]
# The first runs the log view, then the edit control it replaced. The second
# runs TURNS (default 5) floods of 10,000 lines a second for 3 s, each turn
# also with EARLIER_EXE (a log_bench.exe built from an earlier tree) first
# when it is given.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
q_build windows --target log_bench >/dev/null
trap q_cleanup EXIT
Q_FORCE_XVFB=1 q_start_xvfb
q_wine_prefix "$PWD/build/wineprefix-bench-log"
if [ "${1:-}" = --flood ]; then
  turns=${2:-5} earlier=${3:-}
  for turn in $(seq 1 "$turns"); do
    if [ -n "$earlier" ]; then
      echo "turn $turn, earlier build:"
      wine "$earlier" --flood 3 10000
    fi
    echo "turn $turn, this build:"
    wine build/windows/bench/log_bench.exe --flood 3 10000
  done
  exit 0
fi
n=${1:-200}
wine build/windows/bench/log_bench.exe "$n"
wine build/windows/bench/log_bench.exe --edit "$((n / 10 > 0 ? n / 10 : 1))"
