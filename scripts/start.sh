#!/usr/bin/env bash
# Installs what is missing, builds, and fills a sample picture with brimlo-fill (the desktop
# program comes later): the maze, from its top-left corridor, in red, through the heart mask.
# Usage: scripts/start.sh [SAMPLE.bmp X,Y]   (default: samples/maze-1bit.bmp 1,1)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target brimlo-fill

sample=${1:-samples/maze-1bit.bmp}
seed=${2:-1,1}
mkdir -p out
result="out/$(basename "${sample%.bmp}")-filled.bmp"
build/tools/brimlo-fill "$sample" "$result" --seed "$seed" --color FF0000
echo
echo "The filled picture is $(pwd)/$result"
