#!/usr/bin/env bash
# Takes the README's screenshots from the unzipped release: the server tab,
# and the game tab with its first section expanded. Needs xdotool (Debian
# package xdotool) besides what ./test installs. Run after a windows build.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
cmake --build --preset windows --target release_zip >/dev/null
trap 'q_cleanup; rm -rf "$root"' EXIT
root=$(mktemp -d)
unzip -q build/windows/package/quorvane-$(q_version)-win64.zip -d "$root"
Q_FORCE_XVFB=1 q_start_xvfb
q_wine_prefix "$Q_ROOT/build/wineprefix"
wine "$root/quorvane-$(q_version)-win64/quorvane.exe" </dev/null >/dev/null 2>&1 &
tool=$!
win=$(q_wait_window "Quorvane v$(q_version)") || { echo "the window did not come up" >&2; exit 1; }
sleep 2
mkdir -p docs
# The X window holds Wine's own frame around the 900 x 800 client area (96 DPI);
# the pictures and the clicks are of the client area.
eval "$(xdotool getwindowgeometry --shell "$win")"
left=$(( (WIDTH - 900) / 2 ))
top=$(( HEIGHT - 800 - left ))
shot() { import -window "$win" -crop "900x800+${left}+${top}" +repage "$1"; }
shot docs/server-tab.png
xdotool mousemove $((X + left + 105)) $((Y + top + 17)) click 1   # the tab "游戏配置"
sleep 1
xdotool mousemove $((X + left + 60)) $((Y + top + 50)) click 1    # the first section's title
sleep 1
shot docs/game-tab.png
kill "$tool" 2>/dev/null || true
wait "$tool" 2>/dev/null || true
echo docs/server-tab.png docs/game-tab.png
