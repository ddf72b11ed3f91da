#!/usr/bin/env bash
# The photo picker in a real window: a click on "Photo" slides it up over the
# cube showing the library's one album, a click on the photo's thumbnail puts
# the photo on the cube, and the window shows the cube in its colours.
# usage: window_picker.sh PELORIN
set -euo pipefail
source "$(dirname "$0")/x_session.bash"
run_in_x_session "$@"

make_red_library
start_pelorin "$1" --photos "$photos"

expect_pixel 160 240 "255 255 255" "the bare cube"
xdotool mousemove --window "$window" 160 440 click 1
# The album's first thumbnail, top left of the grid under the 44-point bar.
expect_pixel 41 85 "255 0 0" "the photo's thumbnail"
sleep 0.5   # the slide, a third of a second, is over: the window takes touches again
xdotool mousemove --window "$window" 41 85 click 1
expect_pixel 160 240 "255 0 0" "the cube wearing the photo"
expect_pixel 300 22 "0 0 0" "the picker gone"

close_and_expect_exit
echo "$window_test: passed"
