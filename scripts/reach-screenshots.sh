#!/usr/bin/env bash
# Takes the pictures of the status line while the stand-in server starts and
# once it is joinable, and of the dialog "玩家找不到服务器？": the window test
# that checks them saves each as it checks it, once at 96 DPI
# (docs/status-starting.png, docs/status-joinable.png, docs/reach-help.png)
# and once in a prefix set to 144 DPI (docs/screens/144dpi-*.png). Run after
# a windows build.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
shots=$(mktemp -d)
trap 'q_cleanup; rm -rf "$shots"' EXIT
Q_FORCE_XVFB=1 q_start_xvfb
take() {  # prefix dpi
  q_wine_prefix "$1"
  q_wine_dpi "$2"
  mkdir -p "$shots/$2"
  QUORVANE_SCREENS_DIR=$(winepath -w "$shots/$2") \
    wine build/windows/tests/app/app_win_tests.exe --gtest_filter='StatusScreens.*' </dev/null >/dev/null 2>&1
}
take "$Q_ROOT/build/wineprefix" 96
take "$Q_ROOT/build/wineprefix-144dpi" 144
mkdir -p docs/screens
for name in status-starting status-joinable reach-help; do
  convert "$shots/96/$name.bmp" "docs/$name.png"
  convert "$shots/144/$name.bmp" "docs/screens/144dpi-$name.png"
done
ls docs/status-*.png docs/reach-help.png docs/screens/144dpi-{status,reach}*.png
