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
unzip -q build/windows/package/quorvane-1.0.0-win64.zip -d "$root"
Q_FORCE_XVFB=1 q_start_xvfb
q_wine_prefix "$Q_ROOT/build/wineprefix"
wine "$root/quorvane-1.0.0-win64/quorvane.exe" </dev/null >/dev/null 2>&1 &
tool=$!
win=""
for _ in $(seq 1 150); do
  win=$(q_find_window "Quorvane v1.0.0")
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || { echo "the window did not come up" >&2; exit 1; }
sleep 2
mkdir -p docs
import -window "$win" docs/server-tab.png
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + 105)) $((Y + 17)) click 1   # the tab "游戏配置"
sleep 1
xdotool mousemove $((X + 60)) $((Y + 50)) click 1    # the first section's title
sleep 1
import -window "$win" docs/game-tab.png
kill "$tool" 2>/dev/null || true
wait "$tool" 2>/dev/null || true
echo docs/server-tab.png docs/game-tab.png
