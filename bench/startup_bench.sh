#!/usr/bin/env bash
# Start-up benchmark, run by hand (not by ./test):
#   bench/startup_bench.sh [RUNS]
# Under Wine on a virtual display, alternately starts quorvane.exe (both
# settings editor tabs are built before its window is shown) and a bare Win32
# window program of ours, RUNS times each (default 15) after one warm-up run
# of each. A probe program times each from CreateProcess until the visible
# window answers a sent WM_NULL, i.e. its event loop takes input, and then
# reads the process's memory counters. Prints the medians and the ratio, and
# exits 1 when the tool takes more than 1.5 times the bare window.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

runs=${1:-15}
out=build/bench-startup
mkdir -p "$out"

q_say "building quorvane.exe and the bare window"
cmake -S . -B "$out/tool" --preset windows -DQUORVANE_TESTS=OFF >/dev/null
cmake --build "$out/tool" --target quorvane -j "$(q_jobs)" >/dev/null
cmake -S bench/bare_window -B "$out/bare" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  --toolchain "$Q_ROOT/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$out/bare" >/dev/null

# An application folder with the demo settings and ini files.
app="$out/app"
rm -rf "$app"
mkdir -p "$app/utils"
cp "$out/tool/bin/quorvane.exe" "$app/"
cp demo/utils/config.json demo/utils/Game.ini demo/utils/GameUserSettings.ini "$app/utils/"

win_path() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }
tool_exe=$(win_path "$app/quorvane.exe")
bare_exe=$(win_path "$out/bare/bare_window.exe")
probe="$out/bare/startup_probe.exe"

trap q_cleanup EXIT
Q_FORCE_XVFB=1 q_start_xvfb
q_wine_prefix "$Q_ROOT/build/wineprefix-bench"

measure() {  # title exe -> one probe line
  wine "$probe" "$1" "$2" 2>/dev/null | tr -d '\r'
}

q_say "warm-up"
measure "Quorvane v1.0.0" "$tool_exe" >/dev/null
measure "Quorvane bench bare window" "$bare_exe" >/dev/null

results="$out/results.txt"
: >"$results"
q_say "$runs runs each, alternating"
for i in $(seq 1 "$runs"); do
  echo "tool $(measure "Quorvane v1.0.0" "$tool_exe")" >>"$results"
  echo "bare $(measure "Quorvane bench bare window" "$bare_exe")" >>"$results"
done

awk '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  {
    kind = $1
    for (f = 2; f <= NF; f++) { split($f, kv, "="); v[kv[1]] = kv[2] }
    if (!("ready_ms" in v)) { bad++; next }
    n[kind]++
    ms[kind, n[kind]] = v["ready_ms"]; ws[kind, n[kind]] = v["working_set"]
    delete v
  }
  END {
    if (bad || !n["tool"] || !n["bare"]) { print "some runs never became ready"; exit 2 }
    for (k in n) {
      for (i = 1; i <= n[k]; i++) { a[i] = ms[k, i]; b[i] = ws[k, i] }
      med_ms[k] = median(a, n[k]); med_ws[k] = median(b, n[k])
      lo[k] = 1e18; hi[k] = 0
      for (i = 1; i <= n[k]; i++) { if (ms[k, i] < lo[k]) lo[k] = ms[k, i]; if (ms[k, i] > hi[k]) hi[k] = ms[k, i] }
    }
    printf "%-6s %5s %12s %12s %12s %16s\n", "", "runs", "median ms", "min ms", "max ms", "working set MiB"
    for (k in n) printf "%-6s %5d %12.1f %12.1f %12.1f %16.1f\n", k, n[k], med_ms[k], lo[k], hi[k], med_ws[k] / 1048576
    ratio = med_ms["tool"] / med_ms["bare"]
    printf "start-up ratio tool/bare: %.2f (limit 1.50)\n", ratio
    printf "memory: tool %.1f MiB, bare %.1f MiB, difference %.1f MiB\n", med_ws["tool"] / 1048576, med_ws["bare"] / 1048576, (med_ws["tool"] - med_ws["bare"]) / 1048576
    exit (ratio <= 1.5) ? 0 : 1
  }' "$results"
