#!/usr/bin/env bash
# Builds the fuzz preset (clang++-14, libFuzzer) and runs every fuzz target
# for a short, bounded time, as many side by side as the machine has cores.
# FUZZ_SECONDS overrides the time per target; --build-only builds, --run-only
# runs what is built (./test builds them beside its other builds).
# Crash inputs land in build/fuzz/artifacts/; see fuzz/README.md for longer runs.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

targets="fuzz_ini_reader fuzz_ini_rewrite fuzz_number_text fuzz_config_loader fuzz_key_values fuzz_rcon_reply fuzz_start_command"
seconds=${FUZZ_SECONDS:-10}
build=1 run=1
case ${1:-} in
  --build-only) run=0 ;;
  --run-only) build=0 ;;
esac

if [ "$build" -eq 1 ]; then
  build_args=()
  for t in $targets; do build_args+=(--target "$t"); done
  q_build fuzz "${build_args[@]}" || exit 1
fi
[ "$run" -eq 1 ] || exit 0

artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One target: its corpus, seeds and dictionary; output to its log.
fuzz_one() {
  local t=$1 corpus="$work/$1" seeds=() dict=()
  mkdir -p "$corpus"
  case $t in
    fuzz_ini_*) seeds=(tests/fixtures/ini fuzz/seeds/ini); dict=(-dict=fuzz/ini.dict) ;;
    fuzz_number_text) dict=(-dict=fuzz/ini.dict) ;;
    fuzz_key_values) seeds=(tests/fixtures/steamcmd) ;;
  esac
  build/fuzz/fuzz/"$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=0 "${dict[@]}" -artifact_prefix="$artifacts/$t-" \
    "$corpus" "${seeds[@]}" >"$work/$t.log" 2>&1
}

q_say "fuzz targets, ${seconds} s each, up to $(q_jobs) at a time: $targets"
declare -A pid_of=() rc_of=()
running=0
for t in $targets; do
  if [ "$running" -ge "$(q_jobs)" ]; then
    wait -n -p ended; rc_of[$ended]=$?
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  pid_of[$t]=$!
  running=$((running + 1))
done

status=0
for t in $targets; do
  p=${pid_of[$t]}
  [ -n "${rc_of[$p]:-}" ] || { wait "$p"; rc_of[$p]=$?; }
  if [ "${rc_of[$p]}" -ne 0 ]; then
    tail -n 40 "$work/$t.log"
    echo "fuzz target $t failed; the input is in $artifacts" >&2
    status=1
  else
    printf '%s: ' "$t"
    grep -E '^Done ' "$work/$t.log" || echo
  fi
done
exit $status
