#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first the whole suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a bounded run of every fuzz target (about
# 25 s each, scripts/fuzz.sh), then the whole suite again in the normal build. The desktop
# program's Qt tests run on the offscreen platform, its end-to-end test on a private Xvfb display.
# Prints what a person reads: the compiler's warnings and errors, failing tests with their output,
# skipped tests with the reason, and ctest's summaries; the whole logs stay in BUILD/configure.log,
# BUILD/build.log and BUILD/test.log.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --ui
jobs=$(nproc)

# Configures and builds in the folder, printing the compiler's messages but not the progress
# lines; a failed step says where its whole log is and ends the script.
build() {
    local dir=$1
    shift
    mkdir -p "$dir"
    if ! cmake -S . -B "$dir" "$@" >"$dir/configure.log" 2>&1; then
        cat "$dir/configure.log" >&2
        exit 1
    fi
    local status=0
    cmake --build "$dir" -j "$jobs" >"$dir/build.log" 2>&1 || status=$?
    grep -v -E '^\[ *[0-9]+%\] |^g?make(\[[0-9]+\])?: (Entering|Leaving)|^(Scanning dependencies|Consolidate compiler)' \
        "$dir/build.log" || true
    if [[ $status -ne 0 ]]; then
        echo "The build in $dir failed; its whole log is $dir/build.log" >&2
        exit "$status"
    fi
}

# Runs the folder's tests, printing the failing ones with their output, the skipped ones with
# the reason gtest gives on the line after "Skipped", and the summary.
run_tests() {
    local dir=$1
    local status=0
    (cd "$dir" && ctest --output-on-failure -j "$jobs") >"$dir/test.log" 2>&1 || status=$?
    grep -v -E '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$|^Test project ' \
        "$dir/test.log" | cat -s || true
    local reasons
    reasons=$(grep -h -A1 -E ': Skipped$' "$dir/Testing/Temporary/LastTest.log" 2>/dev/null |
        grep -v -E ': Skipped$|^--$' | sort | uniq -c || true)
    if [[ -n "$reasons" ]]; then
        echo "Skipped in $dir, and why (count, reason):"
        echo "$reasons"
    fi
    return "$status"
}

echo "== The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan)"
build build-asan -DBRIMLO_SANITIZE=ON -DBRIMLO_BENCH=OFF
run_tests build-asan

echo
echo "== Every fuzz target for 25 s from its kept corpus (build-fuzz)"
scripts/fuzz.sh --seconds 25

echo
echo "== The whole suite in the normal build (build)"
build build
run_tests build
