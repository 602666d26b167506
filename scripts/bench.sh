#!/usr/bin/env bash
# Runs the benchmark: installs what is missing (and, unless --no-opencv, Debian's libopencv-dev
# for the cv::floodFill baseline), builds an optimised build in build-bench, and prints the
# tables of ratios. Extra arguments go to brimlo-bench (--quick for a short run).
# With --paint it runs the view's paint benchmark (brimlo-paint-bench) instead, which needs the
# desktop program's packages (setup.sh --ui).
# Usage: scripts/bench.sh [--no-opencv] [--quick] | scripts/bench.sh --paint [--quick]
set -euo pipefail
cd "$(dirname "$0")/.."

with_opencv=1
paint=0
args=()
for arg in "$@"; do
    case "$arg" in
    --no-opencv) with_opencv=0 ;;
    --paint) paint=1 ;;
    *) args+=("$arg") ;;
    esac
done

if [[ $paint -eq 1 ]]; then
    scripts/setup.sh --ui
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBRIMLO_TESTS=OFF >&2
    cmake --build build-bench -j "$(nproc)" --target brimlo-paint-bench >&2
    exec build-bench/bench/brimlo-paint-bench "${args[@]}"
fi

scripts/setup.sh
if [[ $with_opencv -eq 1 ]] &&
    ! dpkg-query -W -f='${Status}' libopencv-dev 2>/dev/null | grep -q 'install ok installed'; then
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends libopencv-dev
fi

# Build output goes to standard error, so that standard output holds only the tables.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBRIMLO_TESTS=OFF >&2
cmake --build build-bench -j "$(nproc)" --target brimlo-bench >&2
build-bench/bench/brimlo-bench "${args[@]}"
