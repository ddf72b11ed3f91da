#!/usr/bin/env bash
# The photo-saving program in a real window, when SavedImage cannot be
# written (it is a folder): after the pick the alert's dark-blue panel shows
# over the dimmed cube; Escape takes it away, and so does a click on its OK.
# usage: window_save_failure.sh PELORIN (pelorin-photosaving beside it)
set -euo pipefail
source "$(dirname "$0")/x_session.bash"
run_in_x_session "$@"

make_red_library
mkdir -p "$scratch/home/Documents/SavedImage"

export XDG_CACHE_HOME=$scratch/cache XDG_CONFIG_HOME=$scratch/config HOME=$scratch/home
window_title="Pelorin Photo Saver" start_pelorin "$(dirname "$1")/pelorin-photosaving" --photos "$photos"

pick_and_expect_alert() {
    xdotool mousemove --window "$window" 160 440 click 1
    expect_pixel 41 85 "255 0 0" "the photo's thumbnail"
    sleep 0.5   # the picker's slide is over
    xdotool mousemove --window "$window" 41 85 click 1
    expect_pixel 40 200 "11 27 76" "the alert's panel"
    expect_pixel 118 428 "140 140 140" "the Save Photo button, dimmed"
}

expect_pixel 160 240 "255 255 255" "the bare cube"
pick_and_expect_alert
xdotool key --window "$window" Escape
expect_pixel 40 200 "0 0 0" "the alert gone after Escape"
expect_pixel 160 240 "255 255 255" "the cube, bare again"

pick_and_expect_alert
xdotool mousemove --window "$window" 160 294 click 1
expect_pixel 40 200 "0 0 0" "the alert gone after OK"
grep -q "cannot save the photo to $scratch/home/Documents/SavedImage: Is a directory" "$pelorin_log" ||
    fail "the failure is not in the log"

close_and_expect_exit
echo "$window_test: passed"
