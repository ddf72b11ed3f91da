#!/usr/bin/env bash
# A window that can open opens without a word on standard error, whatever
# else the environment names or leaves out: with XDG_RUNTIME_DIR unset, and
# with a WAYLAND_DISPLAY that no compositor answers beside the X display
# that works, the program falls back to X11 and says nothing (libwayland
# would print a line of its own, were Wayland looked for without
# XDG_RUNTIME_DIR).
# usage: window_start_quietly.sh PELORIN
set -euo pipefail
source "$(dirname "$0")/x_session.bash"
run_in_x_session "$@"

# start_quietly PROGRAM WHAT: starts it in the environment as it is now,
# ends it, and expects nothing on standard error.
start_quietly() {
    start_pelorin "$1"
    sleep 0.5
    kill -s TERM "$pelorin_pid"
    expect_exit 0 "SIGTERM, $2"
    [ ! -s "$pelorin_log" ] || fail "$2, the program wrote to standard error"
}

make_scratch
unset SDL_VIDEODRIVER XDG_RUNTIME_DIR WAYLAND_DISPLAY
start_quietly "$1" "started without XDG_RUNTIME_DIR"
export WAYLAND_DISPLAY=wayland-9
start_quietly "$1" "started without XDG_RUNTIME_DIR and with WAYLAND_DISPLAY=wayland-9"
export XDG_RUNTIME_DIR=$scratch
start_quietly "$1" "started with WAYLAND_DISPLAY=wayland-9, where no compositor is"
echo "$window_test: passed"
