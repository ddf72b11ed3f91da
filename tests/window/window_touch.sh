#!/usr/bin/env bash
# The mouse drives the cube in a real window: a quick drag is a flick that
# spins it; a drag begun with Alt held, a drag with the right button and a
# turn of the wheel are each a two-finger pinch.
# usage: window_touch.sh PELORIN
set -euo pipefail
source "$(dirname "$0")/x_session.bash"
run_in_x_session "$@"

start_pelorin "$1"

xdotool mousemove --window "$window" 100 200 sleep 0.2 mousedown 1 \
    mousemove --window "$window" 130 200 mousemove --window "$window" 160 205 \
    mousemove --window "$window" 200 210 mouseup 1
expect_log_line 'new spin vector = $'
expect_log_line 'touches ended$'

# SDL forgets a modifier that went down before the pointer came in: the
# pointer goes in first.
xdotool mousemove --window "$window" 100 150 sleep 0.2 keydown Alt_L sleep 0.2 mousedown 1 \
    mousemove --window "$window" 110 160 mousemove --window "$window" 120 170 mouseup 1 keyup Alt_L
expect_log_line ' = dist initial > final$'
expect_log_line 'touches ended$' 2

xdotool mousemove --window "$window" 100 150 mousedown 3 \
    mousemove --window "$window" 110 160 mousemove --window "$window" 120 170 mouseup 3
expect_log_line ' = dist initial > final$' 2
expect_log_line 'touches ended$' 3

# A notch away from the user brings the wheel's two fingers 20 points closer;
# they lift when the wheel rests.
xdotool mousemove --window "$window" 160 240 click 4
expect_log_line '^.* 20\.000000 = dist initial > final$'
expect_log_line 'touches ended$' 4

close_and_expect_exit
echo "$window_test: passed"
