#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first the whole suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, then again in the normal build. The desktop
# program's Qt tests run on the offscreen platform, its end-to-end test on a private Xvfb display.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --ui
jobs=$(nproc)

cmake -S . -B build-asan -DBRIMLO_SANITIZE=ON -DBRIMLO_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest --output-on-failure -j "$jobs")

cmake -S . -B build >/dev/null
cmake --build build -j "$jobs"
cd build && ctest --output-on-failure -j "$jobs"
