#!/usr/bin/env bash
# Runs the picture fuzzer for a fixed time from the sample pictures and the saved
# regression cases, in JOBS processes at once (every processor by default); any
# crash, and any input that takes over 256 MB or 2 s, fails the run and leaves its
# input in fuzz/crashes/.
set -euo pipefail
BUILD=${1:?usage: $0 FUZZ_BUILD_DIR SECONDS [JOBS]}
SECONDS_TO_RUN=${2:-20}
JOBS=${3:-$(nproc)}
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$BUILD/tools/artgen" "$corpus/art" "$corpus/seeds" >/dev/null
QT_QPA_PLATFORM=offscreen "$BUILD/fuzz/fuzz_seeds" "$corpus/seeds"
# Every format the reader takes, with the parts that once beat it: text chunks in a
# PNG, the many scans of a progressive JPEG, a transparent GIF index.
convert -size 200x200 gradient:navy-gold -set comment "seed" "$corpus/seeds/text.png"
convert -size 200x200 gradient:red-blue -interlace JPEG "$corpus/seeds/progressive.jpg"
convert -size 200x200 gradient:white-black -transparent white "$corpus/seeds/transparent.gif"
convert -size 200x200 gradient:green-blue -compress RLE "BMP3:$corpus/seeds/rle.bmp"
mkdir -p fuzz/regressions fuzz/crashes
cp fuzz/regressions/* "$corpus/seeds/" 2>/dev/null || true
set +e
# Allocations that system libraries keep until exit are not the loader's leaks.
# A small quarantine keeps the sanitizer's own memory out of the 256 MB limit.
# Some crashes come only now and then, from a race in Qt's thread pool: many
# processes find them where one would not.
ASAN_OPTIONS=quarantine_size_mb=16:malloc_context_size=10 \
LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0" \
QT_QPA_PLATFORM=offscreen "$BUILD/fuzz/picture_fuzzer" -fork="$JOBS" -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=256 \
    -malloc_limit_mb=256 -timeout=2 -artifact_prefix=fuzz/crashes/ -print_final_stats=1 "$corpus/seeds" 2>&1 |
    grep -E '^(stat::number_of_executed_units|Done|INFO: exiting|==[0-9]+==|SUMMARY)'
status=${PIPESTATUS[0]}
set -e
[[ $status -eq 0 ]] && echo "fuzz: 1 passed, 0 failed" || { echo "fuzz: 0 passed, 1 failed"; exit 1; }
