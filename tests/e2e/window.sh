#!/usr/bin/env bash
# The real program on a real X server (Xvfb, no window manager): it opens a window titled after
# the picture that shows the picture at 2X from the view's top-left margin; in slow-draw mode an
# Esc key held down (read from the X server while no events are handled) stops a fill and
# closes nothing; it takes Ctrl+N and leaves through File > Exit with status 0, writing the
# recent-file list to its settings.
# Usage: window.sh BRIMLODEMO PICTURE.bmp   (exit 77 when Xvfb, xdotool or ImageMagick is missing;
# KEEP_E2E=folder keeps the screenshots there)
set -euo pipefail
program=$1
picture=$2

# shellcheck source=tests/e2e/display.sh
source "$(dirname "$0")/display.sh"

name=$(basename "$picture")
"$program" "$picture" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
window=$(timeout 20 xdotool search --sync --name "^$name - BrimloDemo\$" | head -n1) ||
    fail "no window titled '$name - BrimloDemo'; the program said: $(cat "$work/program.log")"
sleep 1 # let the first paint reach the screen

# The picture at 2X, each pixel a 2 x 2 block, must appear in the window exactly.
xwd -root -silent >"$work/screen.xwd"
convert "$work/screen.xwd" "$work/screen.png"
eval "$(xdotool getwindowgeometry --shell "$window")"
convert "$picture" -scale 200% "$work/expected.png"
convert "$work/expected.png" -crop 64x64+0+0 +repage "$work/corner.png"
convert "$work/screen.png" -crop 200x200+"$X"+"$Y" +repage "$work/search.png"
found=$(compare -metric AE -subimage-search "$work/search.png" "$work/corner.png" null: 2>&1 || true)
offset=$(sed -n 's/.*@ \([0-9]*\),\([0-9]*\).*/\1 \2/p' <<<"$found")
[[ "$found" == 0* && -n "$offset" ]] || fail "the picture's corner at 2X is not in the window ($found)"
read -r dx dy <<<"$offset"
[[ $dx == 4 ]] || fail "the picture starts $dx pixels from the window's left edge, not 4"
convert "$work/screen.png" -crop 300x300+$((X + dx))+$((Y + dy)) +repage "$work/shown.png"
convert "$work/expected.png" -crop 300x300+0+0 +repage "$work/wanted.png"
differ=$(compare -metric AE "$work/shown.png" "$work/wanted.png" null: 2>&1 || true)
[[ "$differ" == 0 ]] || fail "$differ of 90000 pixels differ from the picture at 2X"
echo "picture at 2X found at ($dx, $dy) in the window"

# Slow draw polls Esc from the X server while it fills, with no events handled: held down before
# the click, it stops the fill of the ring's white inside at its first run. Released, the same
# click fills all of it; the Esc presses that were queued meanwhile close nothing.
xdotool windowfocus --sync "$window"
red_in_ring() {
    xwd -id "$window" -silent | convert xwd:- -crop 60x60+$((dx + 290))+$((dy + 210)) +repage \
        -fill black +opaque red -fill white -opaque red -format "%[fx:round(mean*w*h)]" info:
}
[[ $(red_in_ring) == 0 ]] || fail "the ring's inside is not white to begin with"
xdotool key --window "$window" alt+o
sleep 0.5
xdotool key s
sleep 0.5
xdotool mousemove --window "$window" $((dx + 320)) $((dy + 240))
xdotool keydown Escape
xdotool click 1
sleep 1
xdotool keyup Escape
stopped=$(red_in_ring)
(( stopped < 600 )) || fail "Esc held down did not stop the slow fill ($stopped of 3600 pixels red)"
xdotool click 1
for _ in $(seq 100); do (( $(red_in_ring) == 3600 )) && break; sleep 0.2; done
(( $(red_in_ring) == 3600 )) || fail "the slow fill without Esc did not fill the ring's inside"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended after Esc"
echo "Esc stopped a slow fill ($stopped of 3600 pixels red); without it the fill completes"

# Ctrl+N makes the document new (the picture stays); File > Exit ends the program.
xdotool key --window "$window" ctrl+n
timeout 10 xdotool search --sync --name "^Untitled - BrimloDemo\$" >/dev/null || fail "Ctrl+N did not make the document new"
xdotool key --window "$window" alt+f
sleep 0.5
xdotool key x
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program_pid" 2>/dev/null && fail "File > Exit did not end the program"
wait "$program_pid" || fail "the program ended with status $?: $(tail -n 40 "$work/program.log")"
grep -q "$(realpath "$picture")" "$XDG_CONFIG_HOME/Local AppWizard-Generated Applications/BrimloDemo.conf" ||
    fail "the recent-file list does not hold the picture"
echo "Ctrl+N and File > Exit work; the recent-file list was written"
