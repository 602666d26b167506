#!/bin/bash
# The peak resident size of brimlo-fill against the size of the picture it fills (its pixel
# rows): square black pictures at 8 and 32 bits, filled once with red (every pixel painted),
# once with red through a checker mask (tracking mode: the fill also keeps one bit per pixel
# and its records) and once with black (nothing to fill). "above" is the peak less the
# program's own (its peak on a 1 x 1 picture), in pictures. A measurement, not a test: it
# prints a table, checks nothing.
#
#   bench/fill-peak.sh [BRIMLO_FILL [SIDE...]]   (default build/tools/brimlo-fill 1024 4096)
#
# Needs GNU time as /usr/bin/time (Debian's package "time").
set -euo pipefail

tool=${1:-build/tools/brimlo-fill}
shift || true
sides=("$@")
[ ${#sides[@]} -eq 0 ] && sides=(1024 4096)
if [ ! -x /usr/bin/time ]; then
    echo "fill-peak: /usr/bin/time is missing (apt-get install time)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The value as 4 little-endian bytes (2 with a second argument of 2).
le() {
    local v=$1 n=${2:-4} i
    for ((i = 0; i < n; i++)); do
        printf "\\x$(printf %02x $(((v >> (8 * i)) & 255)))"
    done
}

# An uncompressed bottom-up picture of side x side pixels, all 0 (black; a grey table at 8 bits).
make_picture() {
    local path=$1 side=$2 bits=$3
    local row=$(((side * bits + 31) / 32 * 4)) colors=0
    [ "$bits" -le 8 ] && colors=$((1 << bits))
    local offset=$((14 + 40 + 4 * colors))
    {
        printf 'BM'
        le $((offset + row * side)); le 0; le $offset
        le 40; le "$side"; le "$side"; le 1 2; le "$bits" 2; le 0; le $((row * side))
        le 2835; le 2835; le 0; le 0
        for ((i = 0; i < colors; i++)); do le $((i * 0x010101)); done
        head -c $((row * side)) /dev/zero
    } >"$path"
}

# The peak in KiB of one fill of the picture with the colour (further arguments: more options).
peak() {
    local picture=$1 color=$2
    shift 2
    /usr/bin/time -f %M "$tool" "$picture" "$work/out.bmp" --seed 0,0 --color "$color" "$@" -q \
        2>&1 >/dev/null | tail -1
}

make_picture "$work/in.bmp" 1 8
base=$(peak "$work/in.bmp" 000000)
awk -v base="$base" 'BEGIN { printf "the program alone: %.1f MiB\n", base / 1024 }'
printf '%-6s %-6s %-9s %12s %12s %7s\n' side bits fill picture peak above
for side in "${sides[@]}"; do
    for bits in 8 32; do
        make_picture "$work/in.bmp" "$side" "$bits"
        picture=$(((side * bits + 31) / 32 * 4 * side))
        for fill in paints:FF0000 masked:FF0000 nothing:000000; do
            mask=()
            [ "${fill%%:*}" = masked ] && mask=(--mask AA55AA55AA55AA55)
            kib=$(peak "$work/in.bmp" "${fill#*:}" "${mask[@]}")
            awk -v side="$side" -v bits="$bits" -v fill="${fill%%:*}" -v picture="$picture" \
                -v kib="$kib" -v base="$base" 'BEGIN {
                    printf "%-6s %-6s %-9s %8.1f MiB %8.1f MiB %7.2f\n", side, bits, fill,
                        picture / 1048576, kib / 1024, (kib - base) * 1024 / picture
                }'
        done
    done
done
