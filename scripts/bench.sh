#!/usr/bin/env bash
# Runs the benchmark: installs what is missing (and, unless --no-opencv, Debian's libopencv-dev
# for the cv::floodFill baseline), builds an optimised build in build-bench, and prints the
# tables of ratios. Extra arguments go to brimlo-bench (--quick for a short run).
# Usage: scripts/bench.sh [--no-opencv] [--quick]
set -euo pipefail
cd "$(dirname "$0")/.."

with_opencv=1
args=()
for arg in "$@"; do
    if [[ "$arg" == "--no-opencv" ]]; then with_opencv=0; else args+=("$arg"); fi
done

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
