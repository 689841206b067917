#!/usr/bin/env bash
# Takes the pictures of the console tab (three players listed) and of the
# restore list, at 96 and at 144 DPI: docs/console-tab.png,
# docs/restore-dialog.png and their -144dpi twins. The window tests that
# check them save them as they check them; each DPI has a Wine prefix of its
# own, its screen set to that DPI. Run after a windows build.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
shots=$(mktemp -d)
trap 'q_cleanup; rm -rf "$shots"' EXIT
Q_FORCE_XVFB=1 q_start_xvfb
mkdir -p docs
for dpi in 96 144; do
  q_wine_prefix "$Q_ROOT/build/wineprefix-shots-$dpi"
  q_wine_dpi "$dpi"
  rm -f "$shots"/*
  QUORVANE_SCREENS_DIR=$(winepath -w "$shots") QUORVANE_TEST_DESKTOP=1 \
    scripts/wine-test wine build/windows/tests/server_tab/server_tab_win_tests.exe \
    --gtest_filter='ConsoleTab.ThreePlayersShowWholeAndNothingOverlaps:RestoreButton.TheRealListShowsEachBackupWhole' \
    </dev/null
  suffix=$([ "$dpi" = 96 ] && echo "" || echo "-${dpi}dpi")
  convert "$shots/console-tab-${dpi}dpi.bmp" "docs/console-tab$suffix.png"
  convert "$shots/restore-dialog-${dpi}dpi.bmp" "docs/restore-dialog$suffix.png"
done
ls docs/console-tab*.png docs/restore-dialog*.png
