#!/usr/bin/env bash
# At a window scale above 1 the screen is drawn at the window's own pixels:
# a capture kept at them (--capture-at-scale) is the points times the scale,
# and the cube's edges and the button's text are not blocks of one colour,
# as they would be were each point blown up. Without the option a capture
# is 320 x 480, whatever the scale.
# usage: window_sharp_scale.sh PELORIN
set -euo pipefail
source "$(dirname "$0")/x_session.bash"
run_in_x_session "$@"

make_scratch
# scale, the capture's size at it
for row in "2 640 960" "1.5 480 720" "1 320 480"; do
    read -r scale width height <<<"$row"
    "$1" --window-scale "$scale" --run-for 1 --capture-at-scale --capture "$scratch/at-scale.png" 2>"$scratch/log" ||
        fail "the run at scale $scale failed: $(cat "$scratch/log")"
    read -r got_width got_height mixed <<<"$(python3 "$window_test_dir/png_pixels.py" "$scratch/at-scale.png")"
    [ "$got_width $got_height" = "$width $height" ] ||
        fail "at scale $scale the capture is $got_width x $got_height, not $width x $height"
    # At 2 the 2 x 2 blocks along the cube's edges and the text's are mixed;
    # at 1, blocks of four points, too.
    [ "$mixed" -gt 200 ] || fail "at scale $scale only $mixed of the capture's 2 x 2 blocks are not one colour"

    "$1" --window-scale "$scale" --run-for 1 --capture "$scratch/points.png" 2>"$scratch/log" ||
        fail "the run at scale $scale failed: $(cat "$scratch/log")"
    read -r got_width got_height mixed <<<"$(python3 "$window_test_dir/png_pixels.py" "$scratch/points.png")"
    [ "$got_width $got_height" = "320 480" ] || fail "at scale $scale a plain capture is $got_width x $got_height"
done
echo "$window_test: passed"
