#!/usr/bin/env bash
# Builds the fuzz preset (clang++-14, libFuzzer) and runs every fuzz target
# for a short, bounded time. FUZZ_SECONDS overrides the time per target.
# Crash inputs land in build/fuzz/artifacts/; see fuzz/README.md for longer runs.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

targets="fuzz_ini_reader fuzz_ini_rewrite fuzz_number_text fuzz_config_loader fuzz_key_values fuzz_rcon_reply"
seconds=${FUZZ_SECONDS:-10}

build_args=()
for t in $targets; do build_args+=(--target "$t"); done
q_build fuzz "${build_args[@]}" || exit 1

artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for t in $targets; do
  corpus="$work/$t"
  mkdir -p "$corpus"
  seeds=()
  dict=()
  case $t in
    fuzz_ini_*) seeds=(tests/fixtures/ini fuzz/seeds/ini); dict=(-dict=fuzz/ini.dict) ;;
    fuzz_number_text) dict=(-dict=fuzz/ini.dict) ;;
    fuzz_key_values) seeds=(tests/fixtures/steamcmd) ;;
  esac
  q_say "fuzz $t (${seconds} s)"
  if ! build/fuzz/fuzz/"$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=0 "${dict[@]}" -artifact_prefix="$artifacts/$t-" \
       "$corpus" "${seeds[@]}" >"$work/$t.log" 2>&1; then
    tail -n 40 "$work/$t.log"
    echo "fuzz target $t failed; the input is in $artifacts" >&2
    status=1
  else
    grep -E '^Done ' "$work/$t.log" || true
  fi
done
exit $status
