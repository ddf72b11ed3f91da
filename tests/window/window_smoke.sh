#!/usr/bin/env bash
# The application launches: under an X server of its own a window titled
# Pelorin of 320 x 480 opens, with the cube icon for task bars, and closing
# it ends the program with status 0.
# usage: window_smoke.sh PELORIN
set -euo pipefail
source "$(dirname "$0")/x_session.bash"
run_in_x_session "$@"

start_pelorin "$1"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -eq 320 ] && [ "$HEIGHT" -eq 480 ] || fail "the window is $WIDTH x $HEIGHT, not 320 x 480"
icon=$(xprop -id "$window" _NET_WM_ICON)
[[ "$icon" == *"Icon (64 x 64)"* ]] || fail "the window has no 64 x 64 icon"
close_and_expect_exit
echo "$window_test: passed"
