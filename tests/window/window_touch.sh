#!/usr/bin/env bash
# The mouse drives the cube in a real window: a quick drag is a flick that
# spins it, and a drag begun with Alt held is a two-finger pinch.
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

close_and_expect_exit
echo "$window_test: passed"
