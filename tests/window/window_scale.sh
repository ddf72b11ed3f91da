#!/usr/bin/env bash
# --window-scale 2 opens a window of 640 x 960 pixels whose input comes back
# in points: a right-button drag between two pixels pinches by the distance
# of the points they show.
# usage: window_scale.sh PELORIN
set -euo pipefail
source "$(dirname "$0")/x_session.bash"
run_in_x_session "$@"

start_pelorin "$1" --window-scale 2
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -eq 640 ] && [ "$HEIGHT" -eq 960 ] || fail "the window is $WIDTH x $HEIGHT, not 640 x 960"

# Pixels (200, 300) to (240, 340) are points (100, 150) to (120, 170); the
# mirrored finger goes from (220, 330) to (200, 310): from 216.33 to 161.25
# points apart.
xdotool mousemove --window "$window" 200 300 sleep 0.2 mousedown 3 \
    mousemove --window "$window" 240 340 mouseup 3
expect_log_line ' 55\.0[0-9]* = dist initial > final$'

close_and_expect_exit
echo "$window_test: passed"
