#!/usr/bin/env bash
# Builds the release zip and checks it as a user meets it: unzipped into a
# fresh folder whose path holds blanks and Chinese characters, started under
# Wine from there. Needs the Wine prefix and display that ./test set up.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
# ./test has built them already and may run this twice at once.
[ -n "${QUORVANE_PACKAGE_BUILT:-}" ] || cmake --build --preset windows --target release_zip package_check >/dev/null
zip=build/windows/package/quorvane-$(q_version)-win64.zip
unzip -l "$zip"
root=$(mktemp -d "/tmp/quorvane 包 测试.XXXXXX")
unzip -q "$zip" -d "$root/解压 后"
dir="$root/解压 后/quorvane-$(q_version)-win64"
results=build/windows/test-results
mkdir -p "$results"
status=0
QUORVANE_PACKAGE_DIR="$(winepath -w "$dir")" \
  wine build/windows/tests/package/package_check.exe \
    --gtest_output="xml:$(winepath -w "$results")\\package_check.xml" || status=$?
rm -rf "$root"
exit "$status"
