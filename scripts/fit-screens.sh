#!/usr/bin/env bash
# Takes the screenshots of docs/screens/<dpi>dpi-<w>x<h>-{server,game}.png:
# the window test that checks every tab at each DPI on each screen size saves
# each combination as it checks it. Run after a windows build.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
shots=$(mktemp -d)
trap 'q_cleanup; rm -rf "$shots"' EXIT
Q_FORCE_XVFB=1 q_start_xvfb
q_wine_prefix "$Q_ROOT/build/wineprefix"
QUORVANE_SCREENS_DIR=$(winepath -w "$shots") \
  wine build/windows/tests/editor/editor_win_tests.exe --gtest_filter='Fit.*' </dev/null >/dev/null 2>&1
mkdir -p docs/screens
for bmp in "$shots"/*-server.bmp "$shots"/*-game.bmp; do
  convert "$bmp" "docs/screens/$(basename "${bmp%.bmp}").png"
done
ls docs/screens/*dpi-*.png
