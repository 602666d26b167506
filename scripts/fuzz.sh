#!/usr/bin/env bash
# Builds the libFuzzer programs with clang (ASan + UBSan) in build-fuzz and runs every target, or
# the ones named, for a bounded time with a fixed seed, from its kept corpus in
# tests/data/fuzz/TARGET/ (and the BMP corpus for the bitmap targets). New inputs go to a
# scratch folder; an input that breaks a check is kept in tests/data/fuzz/TARGET/ as
# failure-*, where the ordinary tests replay it, and the script fails.
# Usage: scripts/fuzz.sh [--seconds N] [TARGET...]   (25 s a target; targets: loader
#        load-bitmap-file attach fill)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=25
targets=()
while [[ $# -gt 0 ]]; do
    case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    *) targets+=("$1"); shift ;;
    esac
done
[[ ${#targets[@]} -eq 0 ]] && targets=(loader load-bitmap-file attach fill)

scripts/setup.sh --fuzz
jobs=$(nproc)
(( jobs > 6 )) && jobs=6
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DBRIMLO_FUZZ=ON -DBRIMLO_TESTS=OFF -DBRIMLO_UI=OFF \
    -DBRIMLO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$jobs" --target "${targets[@]/#/fuzz-}" >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for target in "${targets[@]}"; do
    kept="tests/data/fuzz/$target"
    corpora=("$kept")
    [[ "$target" == "fill" ]] || corpora+=(tests/data/bmp-corpus)
    mkdir -p "$scratch/$target"
    log="$scratch/$target.log"
    if ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 \
        "build-fuzz/fuzz/fuzz-$target" -seed=1 -max_total_time="$seconds" -max_len=65536 \
        -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
        -artifact_prefix="$kept/failure-" "$scratch/$target" "${corpora[@]}" >"$log" 2>&1; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
        echo "fuzz-$target: ${runs} runs in ${seconds} s, no failure"
    else
        status=1
        echo "fuzz-$target FAILED; its input is kept in $kept/ (failure-*):"
        grep -E "^fuzz-|ERROR|SUMMARY" "$log" | head -5
    fi
done
exit $status
