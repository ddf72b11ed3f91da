#!/usr/bin/env bash
# A resized window keeps the 320 x 480 screen whole, at the largest scale
# that fits, centred, the rest black: for each size of a table (exact
# multiples, fractions, wide and tall letterboxes), a click where "Photo" is
# drawn opens the picker, and Escape closes it; a click on the black beside
# the screen does nothing. The grid's thumbnails come from the shared
# cache's large size where its 75-point squares have more than 128 pixels,
# from the normal size elsewhere.
# usage: window_resize.sh PELORIN
set -euo pipefail
source "$(dirname "$0")/x_session.bash"
run_in_x_session "$@"

make_red_library
start_pelorin "$1" --photos "$photos"

# Where a point of the screen is in a window of WIDTH x HEIGHT pixels:
# sets px and py.
place() {
    read -r px py <<<"$(python3 -c "
import sys
w, h, x, y = map(float, sys.argv[1:])
s = min(w / 320, h / 480)
print(int((w - round(320 * s)) // 2 + x * s), int((h - round(480 * s)) // 2 + y * s))" "$@")"
}

# width height: what the row stands for
sizes=(
    "640 960 twice"
    "480 720 one and a half"
    "500 790 a fraction"
    "1200 600 a wide letterbox"
    "400 1000 a tall letterbox"
    "320 480 the size it opened at"
)
for row in "${sizes[@]}"; do
    read -r width height what <<<"$row"
    # At the top left, so that the whole window is on the 1280 x 1024 screen.
    xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" "$width" "$height" || true
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH $HEIGHT" = "$width $height" ] || fail "$what: the window is $WIDTH x $HEIGHT, not $width x $height"
    place "$width" "$height" 160 240
    expect_pixel "$px" "$py" "255 255 255" "$what: the cube at the centre"
    if [ "$width" -gt $((height * 2 / 3 + 8)) ]; then
        xdotool mousemove --window "$window" 2 $((height - 20)) click 1
        sleep 0.3
        place "$width" "$height" 300 22
        expect_pixel "$px" "$py" "0 0 0" "$what: a click beside the screen opens nothing"
    fi
    place "$width" "$height" 160 440
    xdotool mousemove --window "$window" "$px" "$py" click 1
    place "$width" "$height" 41 85
    expect_pixel "$px" "$py" "255 0 0" "$what: the picker's thumbnail after a click on Photo"
    sleep 0.5   # the slide is over
    xdotool key --window "$window" Escape
    place "$width" "$height" 300 22
    expect_pixel "$px" "$py" "0 0 0" "$what: the picker gone after Escape"
    sleep 0.5
done

for size in normal large; do
    [ -n "$(ls "$XDG_CACHE_HOME/thumbnails/$size" 2>/dev/null)" ] || fail "no thumbnail was kept in the $size size"
done

close_and_expect_exit
echo "$window_test: passed"
