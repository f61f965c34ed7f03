#!/usr/bin/env bash
# Runs the picture fuzzer for a fixed time from the sample pictures and the saved
# regression cases; any crash fails the run and leaves its input in fuzz/crashes/.
set -euo pipefail
BUILD=${1:?usage: $0 FUZZ_BUILD_DIR SECONDS}
SECONDS_TO_RUN=${2:-20}
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$BUILD/tools/artgen" "$corpus/art" "$corpus/seeds" >/dev/null
mkdir -p fuzz/regressions fuzz/crashes
cp fuzz/regressions/* "$corpus/seeds/" 2>/dev/null || true
set +e
# Allocations that system libraries keep until exit are not the loader's leaks.
LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0" \
QT_QPA_PLATFORM=offscreen "$BUILD/fuzz/picture_fuzzer" -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 \
    -malloc_limit_mb=1024 -timeout=10 -artifact_prefix=fuzz/crashes/ -print_final_stats=1 "$corpus/seeds" 2>&1 |
    grep -E '^(stat::number_of_executed_units|Done|==[0-9]+==|SUMMARY)'
status=${PIPESTATUS[0]}
set -e
[[ $status -eq 0 ]] && echo "fuzz: 1 passed, 0 failed" || { echo "fuzz: 0 passed, 1 failed"; exit 1; }
