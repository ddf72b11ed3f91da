#!/usr/bin/env bash
# A touchscreen's fingers on mutter, headless, reach the program's window on
# Wayland or (through Xwayland) on X11, at the window's scale, or in a window
# made larger (resized on X11, full screen on Wayland): a flick spins the
# cube, a pinch logs the distances its fingers were brought together by, a
# tap on "Photo" opens the picker on the album, a flick through the grid
# scrolls it on past where the finger lifted, and a tap on a square there
# puts that photo on the cube.
# usage: touchscreen.sh wayland|x11 1|2|resized PELORIN
set -euo pipefail
source "$(dirname "$0")/../x_session.bash"
source "$(dirname "$0")/mutter_session.bash"
window_system=$1 scale=$2 program=$3
window_test="touchscreen ($window_system, ${scale/#[0-9]/scale $scale})"

# A monitor with room for the window (and on X11 mutter's frame round it).
# Mutter offers a scale of 2 only for a monitor of at least 800 x 480 points.
# Full screen on 800 x 960, the screen is twice its size either way, whether
# scales between whole numbers are taken or not; so it is in a window resized
# to 700 x 960.
case "$window_system $scale" in
    "x11 "*) run_in_mutter_session x11 800 1100 "$@" ;;
    "wayland 1") run_in_mutter_session wayland 800 900 "$@" ;;
    "wayland 2") run_in_mutter_session wayland 1600 1000 "$@" ;;
    "wayland resized") run_in_mutter_session wayland 800 960 "$@" ;;
    *) fail "no session for $window_system at $scale" ;;
esac
window_scale=${scale/resized/1}

make_scratch
photos=$scratch/Pictures
mkdir "$photos"
"$debian_python" "$touchscreen_dir/photo_rows.py" write "$photos"
export XDG_CACHE_HOME=$scratch/cache
recording=$scratch/recording.png
if [ "$window_system" = x11 ]; then
    start_touchscreen
    start_on_touchscreen "$program" --window-scale "$window_scale" --photos "$photos" --record "$recording"
else
    start_touchscreen "$window_scale"
    # The program takes the output's scale.
    wayland_scale=$window_scale start_on_touchscreen "$program" --photos "$photos" --record "$recording"
fi

if [ "$scale" = resized ] && [ "$window_system" = x11 ]; then
    xdotool windowsize "$window" 700 960
    sleep 1
    read -r left top width height <<<"$(x11_window_box)"
    [ "$width x $height" != "320 x 480" ] || fail "the window did not resize: asked for 700 x 960, it stays 320 x 480"
    place_screen_in "$left" "$top" "$width" "$height"
    tap_until_the_cube_answers 160 100 "$(no_tap_reached)"
elif [ "$scale" = resized ]; then
    touch_command key 87   # F11
    place_screen_in 0 0 "$monitor_width" "$monitor_height"
    # Where the cube then is, the window was not before.
    taps_reach_the_cube 160 100 25 ||
        fail "after F11 no tap where the full screen puts the screen reached it"
fi

mark_log
flick 100 200 200 230 5
expect_log_line 'new spin vector = $'
expect_log_line 'touches ended$'

# From 160 points apart to 120: the last move logs 40 (within half a point,
# which SDL's rounding of X11's touches to the window can take).
mark_log
finger_down 1 80 240
finger_down 2 240 240
sleep 0.05
finger_move 1 100 240
finger_move 2 220 240
sleep 0.05
finger_up 2
finger_up 1
expect_log_line ' (39\.[5-9]|40\.[0-4])[0-9]* = dist initial > final$'
expect_log_line 'touches ended$'

# The picker slides up over a third of a second, with the album's thumbnails.
tap 160 440
sleep 1.5
# The finger lifts 200 points up the grid while moving, 50 points in its
# last 20 ms: the grid keeps going.
flick 160 430 160 230 4
sleep 2.5
# The first square of a row, at the middle of the first row's place; 10
# points lower if that was a gap between two rows (or the photo was slow to
# open: a tap while one opens does nothing). The picker's title takes no tap,
# and the cube's does once the picker has gone.
tapped=()
for square_y in 85 95; do
    tap 41 "$square_y"
    tapped+=("$square_y")
    taps_reach_the_cube 160 22 10 && break
done
tap_until_the_cube_answers 160 22 "the picker did not go after a tap on a square"
kill -s TERM "$pelorin_pid"
expect_exit 0 "SIGTERM"

# The rows the recording showed in the first column, Y points down the
# screen, and the farthest of them.
rows_seen() {
    "$debian_python" "$touchscreen_dir/photo_rows.py" seen "$recording" 41 "$1"
}
farthest_row() {
    rows_seen "$1" | tr ' ' '\n' | grep -v -- - | sort -n | tail -n 1
}
read -r -a at_square <<<"$(rows_seen 85)"
read -r -a at_cube <<<"$("$debian_python" "$touchscreen_dir/photo_rows.py" seen "$recording" 160 240)"
first_row=$(printf '%s\n' "${at_square[@]}" | grep -v -m 1 -- -) || true
[ "$first_row" = 0 ] ||
    fail "the tap on Photo did not show the album's grid from its first row (rows seen at its first square: ${at_square[*]})"
cube_row=${at_cube[-1]}
[ "$cube_row" != - ] || fail "the cube wears no photo of the album after the tap on a square (rows seen there: ${at_cube[*]})"
# The farthest row the grid showed under a tap is the one it was tapped at.
tapped_rows=()
for square_y in "${tapped[@]}"; do
    tapped_rows+=("$(farthest_row "$square_y")")
done
[[ " ${tapped_rows[*]} " == *" $cube_row "* ]] ||
    fail "the cube wears the photo of row $cube_row, not that of the row tapped (${tapped_rows[*]})"
# Moved with the finger alone, the grid would show at most its fourth row
# (row 3) at the square: at most 95 - 44 + 200 points down its content, rows
# 79 points apart.
[ "$cube_row" -ge 4 ] ||
    fail "the grid stopped at row $cube_row when the finger lifted: it did not keep going (rows seen: ${at_square[*]})"
echo "$window_test: passed (the grid went on to row $cube_row, rows seen: ${at_square[*]})"
