#!/usr/bin/env bash
# Every way a window's run ends: asked to (SIGTERM, SIGINT, Ctrl+Q, Ctrl+W;
# closing the window is window_smoke's), it ends in order, silently, with
# status 0; the window destroyed under it, or the X server gone, it says so in
# one line and exits with status 1.
# usage: window_ends.sh PELORIN
set -euo pipefail
source "$(dirname "$0")/x_session.bash"
run_in_x_session "$@"

expect_silence() {
    [ ! -s "$pelorin_log" ] || fail "the program wrote to standard error after $*"
}

expect_one_line() {
    local pattern=$1
    shift
    [ "$(wc -l <"$pelorin_log")" -eq 1 ] && grep -qE -- "$pattern" "$pelorin_log" ||
        fail "after $*, standard error was not one line matching '$pattern'"
}

for signal in TERM INT; do
    start_pelorin "$1"
    kill -s "$signal" "$pelorin_pid"
    expect_exit 0 "SIG$signal"
    expect_silence "SIG$signal"
done

for keys in ctrl+q ctrl+w; do
    start_pelorin "$1"
    # Without a window manager the keyboard follows the pointer.
    xdotool mousemove --window "$window" 160 100 sleep 0.2 key "$keys"
    expect_exit 0 "$keys"
    expect_silence "$keys"
done

start_pelorin "$1"
xdotool windowclose "$window" 2>/dev/null || true
expect_exit 1 "its window was destroyed"
expect_one_line '^pelorin: the window is gone: it was destroyed by another program \(' "its window was destroyed"

# An X server of this test's own, to take away.
display_file=$session_dir/display
Xvfb -displayfd 3 -screen 0 640x800x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
server_pid=$!
for tries in $(seq 50); do
    [ -s "$display_file" ] && break
    sleep 0.1
done
[ -s "$display_file" ] || fail "the second X server did not start"
DISPLAY=:$(cat "$display_file")
export DISPLAY
start_pelorin "$1"
kill "$server_pid"
expect_exit 1 "the X server went away"
expect_one_line '^pelorin: lost the connection to the X server$' "the X server went away"

echo "$window_test: passed"
