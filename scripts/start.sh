#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program on a sample picture. Without a
# display it says so and fills the sample with brimlo-fill instead: the blue U of the U-shapes
# sample, painted red from the top of its arm.
# Usage: scripts/start.sh [SAMPLE.bmp [X,Y]]   (default: samples/ushapes-4bit.bmp 15,12; X,Y is
# the seed of the fill without a display)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --ui
cmake -S . -B build >/dev/null

sample=${1:-samples/ushapes-4bit.bmp}
seed=${2:-15,12}
if [[ -n "${DISPLAY:-}" ]]; then
    cmake --build build -j "$(nproc)" --target BrimloDemo
    exec build/BrimloDemo "$sample"
fi

echo "No display (DISPLAY is not set), so instead of the window: brimlo-fill fills $sample from $seed."
cmake --build build -j "$(nproc)" --target brimlo-fill >/dev/null
mkdir -p out
result="out/$(basename "${sample%.bmp}")-filled.bmp"
build/tools/brimlo-fill "$sample" "$result" --seed "$seed" --color FF0000
echo
echo "The filled picture is $(pwd)/$result"
