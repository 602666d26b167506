#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program on a sample picture. Without a
# display it says so and fills the sample with brimlo-fill instead: the blue U of the U-shapes
# sample, painted red from the top of its arm.
# Usage: scripts/start.sh [SAMPLE.bmp [X,Y]]   (default: samples/ushapes-4bit.bmp 15,12; X,Y is
# the seed of the fill without a display)
set -euo pipefail

usage() {
    cat <<'TEXT'
usage: scripts/start.sh [PICTURE.bmp [X,Y]]

Installs what is missing (with apt-get), builds, and opens PICTURE.bmp in the desktop program
(default: samples/ushapes-4bit.bmp). A relative PICTURE.bmp is taken from the folder you run
the script in. Without a display (DISPLAY not set) it fills the picture with brimlo-fill from
the seed X,Y (default 15,12) instead and prints where the result went (out/ in the repository).

  -h, --help   print this text
TEXT
}

case "${1:-}" in
-h | --help)
    usage
    exit 0
    ;;
-*)
    echo "start.sh: unknown option $1" >&2
    usage >&2
    exit 2
    ;;
esac
if [[ $# -gt 2 ]]; then
    echo "start.sh: too many arguments" >&2
    usage >&2
    exit 2
fi

# The picture is named from the caller's folder; the script works from the repository's.
sample=${1:-}
if [[ -n "$sample" ]]; then
    [[ "$sample" == /* ]] || sample="$PWD/$sample"
    if [[ ! -f "$sample" ]]; then
        echo "start.sh: no such picture: ${1}" >&2
        exit 2
    fi
fi
cd "$(dirname "$0")/.."
sample=${sample:-$PWD/samples/ushapes-4bit.bmp}
seed=${2:-15,12}

scripts/setup.sh --ui
cmake -S . -B build >/dev/null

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
