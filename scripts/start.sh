#!/usr/bin/env bash
# Installs what is missing, builds, and fills a sample picture with brimlo-fill (the desktop
# program comes later): the blue U of the U-shapes sample, painted red from the top of its arm.
# Usage: scripts/start.sh [SAMPLE.bmp X,Y]   (default: samples/ushapes-4bit.bmp 15,12)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target brimlo-fill

sample=${1:-samples/ushapes-4bit.bmp}
seed=${2:-15,12}
mkdir -p out
result="out/$(basename "${sample%.bmp}")-filled.bmp"
build/tools/brimlo-fill "$sample" "$result" --seed "$seed" --color FF0000
echo
echo "The filled picture is $(pwd)/$result"
