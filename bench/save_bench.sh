#!/usr/bin/env bash
# A save of a 10 MB Game.ini pair under Wine (see bench/README.md):
#   bench/save_bench.sh [TURNS] [EARLIER_EXE]     # default 9 turns
# Each turn: the tool's save against its floor (save_bench.exe, one process),
# the same with EARLIER_EXE (a save_bench.exe built from an earlier tree)
# when given, and crudini --merge of the same keys into a copy of each file of
# the pair. Prints the medians of the per-turn ratios with their range.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
turns=${1:-9} earlier=${2:-}

if ! command -v crudini >/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "crudini is missing and this is not root: apt-get install crudini" >&2
    exit 1
  fi
  q_say "installing crudini"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq crudini >/dev/null ||
    { apt-get update -qq >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq crudini >/dev/null; }
fi

q_build windows --target save_bench >/dev/null
exe=build/windows/bench/save_bench.exe
trap q_cleanup EXIT
q_wine_prefix "$PWD/build/wineprefix-bench-save" >/dev/null
out=$PWD/build/bench-save
rm -rf "$out" && mkdir -p "$out"
app=$out/app
wine "$exe" --make "$(winepath -w "$app")" | head -1
working=$app/utils/Game.ini
server=$(find "$app" -path '*WindowsServer/Game.ini' | head -1)
figures=$out/figures.txt
: >"$figures"

ms() { date +%s%N; }
# In every other turn the floor runs first in this build's process (an
# earlier build may not take the word and always runs its save first).
order() { [ $((turn % 2)) -eq 0 ] && echo floor-first || echo save-first; }
this() { wine "$exe" "$(winepath -w "$app")" 1 "$(order)" | tr -d '\r' | sed 's/^/this /' >>"$figures"; }
before() { wine "$earlier" "$(winepath -w "$app")" 1 | tr -d '\r' | sed 's/^/earlier /' >>"$figures"; }
for turn in $(seq 1 "$turns"); do
  # Alternated, so that neither always follows crudini's writes.
  if [ -z "$earlier" ]; then this
  elif [ $((turn % 2)) -eq 1 ]; then this; before
  else before; this
  fi
  cp "$working" "$out/crudini-working.ini" && cp "$server" "$out/crudini-server.ini"
  t0=$(ms)
  crudini --merge "$out/crudini-working.ini" <"$app/merge.ini"
  crudini --merge "$out/crudini-server.ini" <"$app/merge.ini"
  t1=$(ms)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "crudini %.2f\n", (b - a) / 1e6 }' >>"$figures"
  # crudini's 20 MB, untimed, on the disk before the next turn: otherwise
  # their write-back lands on the flushes of whichever program comes first.
  sync
done

# Per turn: the figures of that turn in the order printed.
awk -v turns="$turns" '
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function report(name, a, n,   lo, hi, i, m) {
    lo = hi = a[1]
    for (i = 2; i <= n; i++) { if (a[i] < lo) lo = a[i]; if (a[i] > hi) hi = a[i] }
    m = median(a, n)
    printf "%-34s median %8.3f  range %8.3f .. %8.3f  (%d turns)\n", name, m, lo, hi, n
  }
  $1 == "this" && $2 == "tool" { tool[++t] = $3 }
  $1 == "this" && $2 == "floor" { flr[++f] = $3 }
  $1 == "earlier" && $2 == "tool" { etool[++et] = $3 }
  $1 == "earlier" && $2 == "floor" { eflr[++ef] = $3 }
  $1 == "crudini" { cr[++c] = $2 }
  END {
    for (i = 1; i <= t; i++) { a[i] = tool[i]; b[i] = flr[i]; r1[i] = tool[i] / flr[i]; r3[i] = cr[i] / tool[i] }
    report("this save, ms", a, t)
    report("floor, ms", b, t)
    for (i = 1; i <= c; i++) cc[i] = cr[i]
    report("crudini --merge, the pair, ms", cc, c)
    report("this save / floor", r1, t)
    report("crudini / this save", r3, t)
    if (et) {
      for (i = 1; i <= et; i++) { e[i] = etool[i]; r4[i] = etool[i] / eflr[i]; r5[i] = tool[i] / etool[i]; r6[i] = cr[i] / etool[i] }
      report("earlier save, ms", e, et)
      report("earlier save / its floor", r4, et)
      report("this save / earlier save", r5, et)
      report("crudini / earlier save", r6, et)
    }
  }' "$figures"
