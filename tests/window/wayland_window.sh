#!/usr/bin/env bash
# The window on Wayland: under weston, nested in an X server of the test's own,
# the program opens a window of its own on the compositor (not through
# Xwayland), a mouse drag over it flicks the cube, SIGTERM and the
# compositor going away each end it as on X11, and while the compositor
# shows nothing (idle, its screen blanked) the program is idle too, and
# SIGTERM ends it at once even in a run with an end (--run-for). On an
# output of scale 2 the screen is drawn at its pixels, and a window that would
# not fit the output opens at the largest scale that does. F11 makes it full
# screen and a window again.
# usage: wayland_window.sh PELORIN
set -euo pipefail
source "$(dirname "$0")/x_session.bash"
run_in_x_session "$@"
command -v weston >/dev/null || fail "needs weston, which is not installed"

x_display=$DISPLAY
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
weston_pid=
stop_weston() {
    stop_pelorin
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null || true
    rm -rf "$XDG_RUNTIME_DIR"
}
# Any options go to weston.
start_weston() {
    # A background of one colour, so that the window is what is not that colour.
    printf '[shell]\nbackground-color=0xffff00ff\npanel-position=none\nlocking=false\n' >"$XDG_RUNTIME_DIR/weston.ini"
    rm -f "$XDG_RUNTIME_DIR/pelorin-test"
    weston --backend=x11-backend.so --use-pixman --socket=pelorin-test --width=640 --height=800 \
        --config="$XDG_RUNTIME_DIR/weston.ini" "$@" >"$XDG_RUNTIME_DIR/weston.log" 2>&1 &
    weston_pid=$!
    wait_for_socket "$XDG_RUNTIME_DIR/pelorin-test" weston
    sleep 1
}
# Starts the program on the compositor only (no DISPLAY: Xwayland cannot
# take it) and waits until the screen shows its window: the screen's
# pixels that are not the background, and in them the cube's white.
start_on_wayland() {
    session_dir=$(mktemp -d)
    pelorin_log=$session_dir/stderr.txt
    trap stop_weston EXIT
    # The pointer out of the way of the window.
    xdotool mousemove 639 799
    env --default-signal -u DISPLAY WAYLAND_DISPLAY=pelorin-test "$@" 2>"$pelorin_log" &
    pelorin_pid=$!
    local tries
    for tries in $(seq 100); do
        window_box=$(/usr/bin/python3 "$window_test_dir/screen_box.py" "$x_display" 640 800) && return
        kill -0 "$pelorin_pid" 2>/dev/null || fail "the program ended before its window showed"
        sleep 0.2
    done
    fail "no window with the cube showed on the compositor within 20 s"
}

start_weston
start_on_wayland "$1"
read -r left top right bottom <<<"$window_box"
content_left=$left
content_top=$(( bottom + 1 - 480 ))
[ $(( right - left + 1 )) -eq 320 ] || fail "the window's content is $(( right - left + 1 )) wide, not 320"
xdotool mousemove $((content_left + 100)) $((content_top + 200)) sleep 0.3 mousedown 1 \
    mousemove $((content_left + 130)) $((content_top + 200)) mousemove $((content_left + 160)) $((content_top + 205)) \
    mousemove $((content_left + 200)) $((content_top + 210)) mouseup 1
expect_log_line 'new spin vector = $'
expect_log_line 'touches ended$'
# F11 makes the window the whole output, the screen centred on black in it,
# and makes it a window again.
expect_box() {   # LEFT TOP RIGHT BOTTOM WHAT
    local tries
    for tries in $(seq 50); do
        [ "$(/usr/bin/python3 "$window_test_dir/screen_box.py" "$x_display" 640 800 || true)" = "$1 $2 $3 $4" ] && return
        sleep 0.1
    done
    fail "$5: the window's content is not at $1 $2 $3 $4"
}
xdotool key F11
expect_box 0 0 639 799 "full screen"
xdotool key F11
expect_box "$left" "$top" "$right" "$bottom" "out of full screen"
kill -s TERM "$pelorin_pid"
expect_exit 0 "SIGTERM on Wayland"

start_on_wayland "$1"
kill "$weston_pid"
weston_pid=
expect_exit 1 "the compositor went away"
grep -qx 'pelorin: lost the connection to the Wayland compositor' "$pelorin_log" ||
    fail "the compositor gone, standard error did not say so in one line"

# A compositor that blanks its screen after two seconds without input asks
# for no more frames: the program's CPU time stands all but still (at most 2%
# of a core), and input that wakes the screen brings the frames back.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$pelorin_pid/stat"
}
hertz=$(getconf CLK_TCK)
start_weston --idle-time=2
start_on_wayland "$1"
sleep 3
before=$(cpu_ticks)
sleep 4
after=$(cpu_ticks)
[ $(( (after - before) * 100 )) -le $(( 2 * 4 * hertz )) ] ||
    fail "the compositor's screen blank, the program took $(( after - before )) ticks of $hertz a second in 4 s"
xdotool mousemove 300 300 sleep 0.1 mousemove 310 310 sleep 1
before=$(cpu_ticks)
sleep 1
after=$(cpu_ticks)
[ $(( after - before )) -gt 0 ] || fail "the compositor's screen awake again, the program drew nothing"
kill -s TERM "$pelorin_pid"
expect_exit 0 "SIGTERM after the compositor woke"

# Hidden, a run with an end waits for it, and SIGTERM breaks that wait.
kill "$weston_pid"
wait "$weston_pid" 2>/dev/null || true
weston_pid=
start_weston --idle-time=2
start_on_wayland "$1" --run-for 600
# The screen blanks two seconds after the last input, and a frame unanswered
# for half a second after that hides the window.
sleep 6
kill -s TERM "$pelorin_pid"
expect_exit 0 "SIGTERM while the compositor's screen was blank, with --run-for 600"
kill "$weston_pid"
wait "$weston_pid" 2>/dev/null || true
weston_pid=

# At the output's scale, 2: its pixels, and the cube's edges not blocks of 2 x 2.
start_weston --width=1000 --height=1000 --scale=2
capture=$XDG_RUNTIME_DIR/at-scale.png
env -u DISPLAY WAYLAND_DISPLAY=pelorin-test "$1" --run-for 1 --capture-at-scale --capture "$capture" ||
    fail "the run on an output of scale 2 failed"
read -r width height mixed <<<"$(python3 "$window_test_dir/png_pixels.py" "$capture")"
[ "$width $height" = "640 960" ] || fail "on an output of scale 2 the capture is $width x $height, not 640 x 960"
[ "$mixed" -gt 200 ] || fail "on an output of scale 2 only $mixed of the capture's 2 x 2 blocks are not one colour"
# Three times the points would not fit the output's 1000 pixels.
env -u DISPLAY WAYLAND_DISPLAY=pelorin-test "$1" --window-scale 3 --run-for 1 --capture-at-scale --capture "$capture" \
    2>"$XDG_RUNTIME_DIR/fit.txt" || fail "the run at --window-scale 3 failed"
grep -qx "pelorin: --window-scale 3 does not fit the display's 1000 x 1000 usable area: the window opens at 2" \
    "$XDG_RUNTIME_DIR/fit.txt" || fail "the lowered scale was not said in its line: $(cat "$XDG_RUNTIME_DIR/fit.txt")"
read -r width height mixed <<<"$(python3 "$window_test_dir/png_pixels.py" "$capture")"
[ "$width $height" = "640 960" ] || fail "the lowered window's capture is $width x $height, not 640 x 960"
echo "$window_test: passed"
