#!/usr/bin/env bash
# The fill view in the real program on a real X server (Xvfb, no window manager), driven with
# xdotool and checked in screenshots: a click fills a region; a drag makes a selection and a
# click inside it fills only within it; the Fill Mask dialog opens from the menu and its choice
# changes the next fill; a pattern chosen in the file dialog paints the next fill; slow draw on
# a large picture stops on Esc and leaves the program working.
# Usage: view.sh BRIMLODEMO   (exit 77 when Xvfb, xdotool or ImageMagick is missing)
set -euo pipefail
program=$1

# shellcheck source=tests/e2e/display.sh
source "$(dirname "$0")/display.sh"

# Pictures, 24 bits: two white regions (columns 1-28 and 31-58) inside a black frame, apart by
# a black double column, with a magenta mark at (2, 2) to find the picture on the screen; a
# 2 x 1 pattern of blue and green; a large white picture for slow draw.
picture="$work/halves.bmp"
convert -size 60x40 xc:black -fill white -draw "rectangle 1,1 28,38" -draw "rectangle 31,1 58,38" \
    -fill magenta -draw "point 2,2" -type TrueColor BMP3:"$picture"
pattern="$work/pattern.bmp"
convert -size 2x1 xc:blue -fill lime -draw "point 1,0" -type TrueColor BMP3:"$pattern"
large="$work/large.bmp"
convert -size 2000x3000 xc:black -fill white -draw "rectangle 1,1 1998,2998" -fill magenta \
    -draw "point 2,2" -type TrueColor BMP3:"$large"

screenshot() { xwd -root -silent | convert xwd:- "$work/$1.png"; }
# The colour of a screen pixel of the last screenshot, as rrggbb.
pixel() {
    convert "$work/$1.png" -crop "1x1+$2+$3" -depth 8 txt:- |
        sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | tr 'A-F' 'a-f'
}

# Starts the program on the picture; sets window, and ox, oy: the screen position of picture
# pixel (0, 0) at 2X, found by the magnified top-left corner.
start() {
    "$program" "$1" >"$work/program.log" 2>&1 &
    program_pid=$!
    pids+=($program_pid)
    window=$(timeout 20 xdotool search --sync --name "^$(basename "$1") - BrimloDemo\$" | head -n1) ||
        fail "no window for $1; the program said: $(cat "$work/program.log")"
    sleep 1
    xdotool windowfocus --sync "$window"
    screenshot start
    convert "$1" -crop 8x8+0+0 +repage -scale 200% "$work/corner.png"
    found=$(compare -metric AE -subimage-search "$work/start.png" "$work/corner.png" null: 2>&1 || true)
    read -r ox oy <<<"$(sed -n 's/.*@ \([0-9]*\),\([0-9]*\).*/\1 \2/p' <<<"$found")"
    [[ "$found" == 0* && -n "$ox" ]] || fail "the picture's corner is not on the screen ($found)"
}
stop() {
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
}
# Screen point of the middle of picture pixel (x, y) at 2X.
at() { echo "$((ox + 2 * $1 + 1)) $((oy + 2 * $2 + 1))"; }
click() {
    # shellcheck disable=SC2046
    xdotool mousemove --sync $(at "$1" "$2") click 1
    sleep 0.5
}
# Fails unless picture pixel (x, y) shows the colour in the screenshot.
expect() {
    local got
    got=$(pixel "$1" $(at "$2" "$3"))
    [[ "$got" == "$4" ]] || fail "$5: picture pixel ($2, $3) is #$got, not #$4"
}

red=ff0000 white=ffffff blue=0000ff green=00ff00

# A click fills the region under it, and only that region.
start "$picture"
click 10 10
screenshot click
expect click 10 10 $red "a click"
expect click 1 38 $red "a click"
expect click 40 10 $white "a click"
echo "a click fills its region"

# A drag from pixel 4 to pixel 20 makes a selection of the pixels 4 to 19; a click inside fills
# only them (the frame is XORed over the picture around them).
xdotool mousemove --sync $(at 4 4) mousedown 1
for p in 6 10 14 18 20; do xdotool mousemove --sync $(at "$p" "$p"); done
xdotool mouseup 1
sleep 0.3
click 12 12
screenshot selection
expect selection 5 5 $red "a click in the selection"
expect selection 19 19 $red "a click in the selection"
expect selection 12 24 $white "a click in the selection"
expect selection 24 12 $white "a click in the selection"
expect selection 1 38 $white "a click in the selection"
echo "a drag then a click fills only within the selection"
stop

# Options > Fill Mask: the dialog opens; the checkerboard (item 8) chosen with the keyboard and
# OK make the next fill paint every other pixel.
start "$picture"
xdotool key --window "$window" alt+o
sleep 0.3
xdotool key m
dialog=$(timeout 10 xdotool search --sync --name "^Masks\$" | head -n1) || fail "the Masks dialog did not open"
xdotool windowfocus --sync "$dialog"
xdotool key Tab Tab
for _ in 1 2 3 4 5 6 7; do xdotool key Down; done
xdotool key Return
sleep 0.5
xdotool search --name "^Masks\$" >/dev/null 2>&1 && fail "the Masks dialog did not close on Enter"
xdotool windowfocus --sync "$window"
click 10 10
screenshot mask
expect mask 10 10 $red "a fill through the checkerboard mask"
expect mask 11 10 $white "a fill through the checkerboard mask"
expect mask 11 11 $red "a fill through the checkerboard mask"
echo "the Fill Mask dialog's choice changes the next fill"
stop

# Options > Open Fill Pattern: the file chosen by its full path paints the next fill, tiled from
# the picture's top-left pixel.
start "$picture"
xdotool key --window "$window" alt+o
sleep 0.3
xdotool key o
sleep 1.5
xdotool type --delay 20 "$pattern"
xdotool key Return
sleep 1
xdotool windowfocus --sync "$window"
click 10 10
screenshot pattern
expect pattern 10 10 $blue "a pattern fill"
expect pattern 11 10 $green "a pattern fill"
expect pattern 40 10 $white "a pattern fill"
echo "a pattern chosen in the file dialog paints the next fill"
stop

# Options > Slow Draw Mode on a 2000 x 3000 picture, whose whole fill takes many seconds: the
# fill shows its progress; Esc held down stops it within a segment; the program then answers
# again (Ctrl+Z takes the fill back).
start "$large"
xdotool key --window "$window" alt+o
sleep 0.3
xdotool key s
sleep 0.3
click 5 5
sleep 1
xdotool keydown Escape
sleep 0.5
xdotool keyup Escape
sleep 1
screenshot stopped
sleep 2
screenshot later
[[ $(pixel stopped $(at 5 5)) == "$red" ]] || fail "slow draw painted nothing before Esc"
# The fill works downwards from the seed's row first; the rows above it come last.
[[ $(pixel later $(at 10 2)) == "$white" ]] || fail "the fill ran to its end despite Esc"
differ=$(compare -metric AE "$work/stopped.png" "$work/later.png" null: 2>&1 || true)
[[ "$differ" == 0 ]] || fail "the fill went on after Esc ($differ pixels changed)"
xdotool search --name "^$(basename "$large") - BrimloDemo\$" >/dev/null || fail "Esc closed the window"
xdotool key --window "$window" ctrl+z
sleep 1
screenshot undone
[[ $(pixel undone $(at 5 5)) == "$white" ]] || fail "the program did not answer Ctrl+Z after Esc"
echo "slow draw stops on Esc and the program answers again"
stop
