#!/usr/bin/env bash
# Start-up benchmark, run by hand (not by ./test):
#   bench/startup_bench.sh [RUNS] [EARLIER_EXE]
# Under Wine on a virtual display, starts in turn quorvane.exe (both settings
# editor tabs are built before its window is shown), a bare Win32 window
# program of ours, and the same bare window with the Common Controls loaded
# first, RUNS times each (default 61) after one warm-up run of each. A probe
# program times each from CreateProcess until the visible window answers a
# sent WM_NULL (its event loop takes input) and until the process is idle
# (WaitForInputIdle: first paint and queued work done), and then reads the
# process's memory counters. Prints medians and low percentiles of both, the
# ratio of the idle medians against the bare window with the Common Controls
# (the target: tool within 1.5 times that floor), the median of the ratios
# within each turn, and what one window of each kind costs here.
# The replica (bench/bare_window/replica_win.cpp) runs in every turn too: the
# windows the tool shows, made from the description the tool writes of them
# at its first idle moment; tool and replica mark that moment inside (their
# queue empty after the first paint), and the script prints tool/replica as
# medians of the per-turn ratios with their range (targets 1.05 inside, 1.10
# by the launcher, working set within 2 MiB).
# EARLIER_EXE, an earlier build of quorvane.exe, runs in each turn as well, on
# a copy of the same application folder, so a change is measured in one session.
# Exits 1 when the idle ratio of the medians is above 1.5, 2 when a run never
# became ready (its figures are left out and the others still shown).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

runs=${1:-61}
earlier=${2:-}
if [ -n "$earlier" ] && [ ! -f "$earlier" ]; then
  echo "no such file: $earlier" >&2
  exit 2
fi
out=build/bench-startup
mkdir -p "$out"

q_say "building quorvane.exe and the bare window"
cmake -S . -B "$out/tool" --preset windows -DQUORVANE_TESTS=OFF >/dev/null
cmake --build "$out/tool" --target quorvane -j "$(q_jobs)" >/dev/null
cmake -S bench/bare_window -B "$out/bare" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  --toolchain "$Q_ROOT/cmake/mingw-w64-x86_64.cmake" -DQUORVANE_GENERATED="$(realpath "$out/tool/generated")" >/dev/null
cmake --build "$out/bare" >/dev/null

# An application folder with the demo settings and ini files.
app="$out/app"
rm -rf "$app"
mkdir -p "$app/utils"
cp "$out/tool/bin/quorvane.exe" "$app/"
cp demo/utils/config.json demo/utils/Game.ini demo/utils/GameUserSettings.ini "$app/utils/"
earlier_app="$out/app-earlier"
rm -rf "$earlier_app"
if [ -n "$earlier" ]; then
  mkdir -p "$earlier_app"
  cp -r "$app/utils" "$earlier_app/"
  cp "$earlier" "$earlier_app/quorvane.exe"
fi

win_path() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }
tool_exe=$(win_path "$app/quorvane.exe")
[ -n "$earlier" ] && earlier_exe=$(win_path "$earlier_app/quorvane.exe")
bare_exe=$(win_path "$out/bare/bare_window.exe")
bare_cc_exe=$(win_path "$out/bare/bare_window_common_controls.exe")
replica_exe=$(win_path "$out/bare/replica.exe")
description=$(win_path "$out")\\description.txt
probe="$out/bare/startup_probe.exe"
# Each program writes its in-process point here (src/platform/startup_mark.h).
export QUORVANE_STARTUP_MARK="$(win_path "$out")\\mark.txt"

trap q_cleanup EXIT
Q_FORCE_XVFB=1 q_start_xvfb
q_wine_prefix "$Q_ROOT/build/wineprefix-bench"

errors="$out/probe-errors.txt"
: >"$errors"
measure() {  # title exe [args] -> one probe line; what went wrong goes to $errors
  wine "$probe" "$@" 2>>"$errors" | tr -d '\r'
}

q_say "warm-up, and the tool's description of its windows for the replica"
measure "Quorvane v1.0.0" "$tool_exe" >/dev/null
QUORVANE_STARTUP_DESCRIBE=1 measure "Quorvane v1.0.0" "$tool_exe" >/dev/null
cp "$out/mark.txt" "$out/description.txt"
echo "$(($(wc -l <"$out/description.txt") - 1)) windows described in $out/description.txt"
measure "Quorvane v1.0.0" "$replica_exe" "$description" >/dev/null
measure "Quorvane bench bare window" "$bare_exe" >/dev/null
measure "Quorvane bench bare window" "$bare_cc_exe" >/dev/null
[ -n "$earlier" ] && measure "Quorvane v1.0.0" "$earlier_exe" >/dev/null

results="$out/results.txt"
: >"$results"
q_say "$runs runs each, in turn"
for i in $(seq 1 "$runs"); do
  echo "tool $i $(measure "Quorvane v1.0.0" "$tool_exe")" >>"$results"
  echo "bare $i $(measure "Quorvane bench bare window" "$bare_exe")" >>"$results"
  echo "bare+cc $i $(measure "Quorvane bench bare window" "$bare_cc_exe")" >>"$results"
  echo "replica $i $(measure "Quorvane v1.0.0" "$replica_exe" "$description")" >>"$results"
  [ -n "$earlier" ] && echo "earlier $i $(measure "Quorvane v1.0.0" "$earlier_exe")" >>"$results"
done

status=0
awk '
  function sort(a, n,   i, j, t) { for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t } }
  function median(a, n) { sort(a, n); return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
  function pct(a, n, p) { sort(a, n); return a[int((n - 1) * p) + 1] }
  function range(k1, k2, m,   t, c, lo, hi, x) {  # "median (lowest .. highest)" of the per-turn ratios
    c = 0
    for (t in turns) if (((k1, t, m) in at) && ((k2, t, m) in at)) {
      x = at[k1, t, m] / at[k2, t, m]
      if (!c || x < lo) lo = x
      if (!c || x > hi) hi = x
      c++
    }
    return c ? sprintf("%.3f (%.3f .. %.3f, %d turns)", within(k1, k2, m), lo, hi, c) : "none"
  }
  function within(k1, k2, m,   t, c, r) {  # median of the per-turn ratios of measure m
    c = 0
    for (t in turns) if (((k1, t, m) in at) && ((k2, t, m) in at)) { c++; r[c] = at[k1, t, m] / at[k2, t, m] }
    return median(r, c)
  }
  {
    kind = $1; turn = $2
    delete v
    for (f = 3; f <= NF; f++) { split($f, kv, "="); v[kv[1]] = kv[2] }
    if (!("ready_ms" in v) || !("idle_ms" in v)) { bad++; badkind[kind]++; next }
    n[kind]++
    ms[kind, n[kind], "ready"] = v["ready_ms"]; ms[kind, n[kind], "idle"] = v["idle_ms"]
    ws[kind, n[kind]] = v["working_set"]
    at[kind, turn, "ready"] = v["ready_ms"]; at[kind, turn, "idle"] = v["idle_ms"]; turns[turn] = 1
    if ("inside_ms" in v) { ni[kind]++; ins[kind, ni[kind]] = v["inside_ms"]; at[kind, turn, "inside"] = v["inside_ms"] }
    wsat[kind, turn] = v["working_set"]
  }
  END {
    if (bad) {
      printf "runs that never became ready, left out:"
      for (k in badkind) printf " %s %d", k, badkind[k]
      printf " (see %s)\n", errors
    }
    if (!n["tool"] || !n["bare"] || !n["bare+cc"]) { print "no run of a program became ready"; exit 2 }
    kinds = split(n["earlier"] ? "tool replica bare bare+cc earlier" : "tool replica bare bare+cc", order, " ")
    split("ready idle", measures, " ")
    printf "%-8s %-6s %5s %10s %10s %10s %10s %16s\n", "", "until", "runs", "median ms", "p10 ms", "min ms", "max ms", "working set MiB"
    for (o = 1; o <= kinds; o++) {
      k = order[o]
      for (i = 1; i <= n[k]; i++) b[i] = ws[k, i]
      med_ws[k] = median(b, n[k])
      for (q = 1; q <= 2; q++) {
        m = measures[q]
        for (i = 1; i <= n[k]; i++) a[i] = ms[k, i, m]
        med[k, m] = median(a, n[k])
        printf "%-8s %-6s %5d %10.1f %10.1f %10.1f %10.1f %16.1f\n", k, (m == "ready" ? "answer" : "idle"), n[k], med[k, m], pct(a, n[k], 0.1), a[1], a[n[k]], med_ws[k] / 1048576
      }
    }
    printf "tool against its own windows (the replica), medians of the per-turn ratios (range):\n"
    printf "  inside the programs (queue empty after the first paint): %s (target 1.05)\n", range("tool", "replica", "inside")
    printf "  by the launcher, until idle: %s (target 1.10)\n", range("tool", "replica", "idle")
    printf "  by the launcher, until the first answer: %s\n", range("tool", "replica", "ready")
    for (q = 1; q <= ni["tool"]; q++) a[q] = ins["tool", q]
    if (ni["tool"]) printf "  inside, medians: tool %.1f ms", median(a, ni["tool"])
    for (q = 1; q <= ni["replica"]; q++) a[q] = ins["replica", q]
    if (ni["replica"]) printf ", replica %.1f ms\n", median(a, ni["replica"])
    printf "  working set: tool %.1f MiB, replica %.1f MiB, difference %.2f MiB (target 2)\n", med_ws["tool"] / 1048576, med_ws["replica"] / 1048576, (med_ws["tool"] - med_ws["replica"]) / 1048576
    if (n["earlier"]) {
      printf "  earlier build against the replica: inside %s, idle %s, answer %s\n", range("earlier", "replica", "inside"), range("earlier", "replica", "idle"), range("earlier", "replica", "ready")
      printf "  tool against the earlier build: inside %s, idle %s, answer %s\n", range("tool", "earlier", "inside"), range("tool", "earlier", "idle"), range("tool", "earlier", "ready")
    }
    ratio = med["tool", "idle"] / med["bare+cc", "idle"]
    printf "start-up ratio tool/bare+cc until idle: %.2f (limit 1.50); median of the ratios within a turn: %.2f\n", ratio, within("tool", "bare+cc", "idle")
    printf "until the first answer to WM_NULL: tool/bare+cc %.2f (within a turn %.2f)\n", med["tool", "ready"] / med["bare+cc", "ready"], within("tool", "bare+cc", "ready")
    printf "for comparison, against the bare window without the Common Controls: idle %.2f, answer %.2f; bare+cc/bare idle %.2f\n", med["tool", "idle"] / med["bare", "idle"], med["tool", "ready"] / med["bare", "ready"], med["bare+cc", "idle"] / med["bare", "idle"]
    if (n["earlier"]) {
      printf "earlier build: idle %.2f, answer %.2f against bare+cc (within a turn %.2f, %.2f); tool/earlier idle %.2f, answer %.2f (within a turn %.2f, %.2f)\n", med["earlier", "idle"] / med["bare+cc", "idle"], med["earlier", "ready"] / med["bare+cc", "ready"], within("earlier", "bare+cc", "idle"), within("earlier", "bare+cc", "ready"), med["tool", "idle"] / med["earlier", "idle"], med["tool", "ready"] / med["earlier", "ready"], within("tool", "earlier", "idle"), within("tool", "earlier", "ready")
    }
    printf "memory: tool %.1f MiB, bare+cc %.1f MiB, difference %.1f MiB\n", med_ws["tool"] / 1048576, med_ws["bare+cc"] / 1048576, (med_ws["tool"] - med_ws["bare+cc"]) / 1048576
    exit bad ? 2 : (ratio <= 1.5) ? 0 : 1
  }' errors="$errors" "$results" || status=$?

# One child window of each kind, made hidden at 0 x 0 and then placed (as the
# tool does) or made visible at its place: medians of five runs, in ms.
q_say "cost of one window of each kind (ms, median of 5 runs)"
costs="$out/window_costs.txt"
: >"$costs"
for i in 1 2 3 4 5; do wine "$out/bare/window_costs.exe" 2>/dev/null | tr -d '\r' >>"$costs"; done
awk '
  { key = $1 " " $2; n[key]++; v[key, n[key]] = $3; if (!(key in seen)) { seen[key] = 1; keys[++k] = key } }
  END {
    for (i = 1; i <= k; i++) {
      key = keys[i]; c = n[key]
      for (j = 1; j <= c; j++) a[j] = v[key, j]
      for (x = 2; x <= c; x++) { t = a[x]; for (y = x - 1; y >= 1 && a[y] > t; y--) a[y + 1] = a[y]; a[y + 1] = t }
      printf "%-10s %-20s %6.2f\n", substr(key, 1, index(key, " ") - 1), substr(key, index(key, " ") + 1), a[int((c + 1) / 2)]
    }
  }' "$costs"
exit "$status"
