#!/usr/bin/env bash
# Idle when nobody can see it: the window unmapped (as minimising does), the
# program takes next to no CPU (its update timer's ticks stop, nothing is
# drawn); mapped again, the cube goes on turning on screen. Hidden in a run
# with an end (--run-for), SIGTERM still ends it at once, not at that end.
# usage: window_hidden.sh PELORIN
set -euo pipefail
source "$(dirname "$0")/x_session.bash"
run_in_x_session "$@"

# The process's CPU time, user and system, in clock ticks.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$pelorin_pid/stat"
}

# Whether two looks at the window, half a second apart, differ.
window_changes() {
    /usr/bin/python3 - "$DISPLAY" "$1" <<'PY'
import subprocess, sys, time
from PIL import ImageGrab
geometry = dict(line.split("=") for line in subprocess.run(
    ["xdotool", "getwindowgeometry", "--shell", sys.argv[2]], capture_output=True, text=True).stdout.split())
box = (int(geometry["X"]), int(geometry["Y"]), int(geometry["X"]) + 320, int(geometry["Y"]) + 480)
first = ImageGrab.grab(bbox=box, xdisplay=sys.argv[1]).tobytes()
time.sleep(0.5)
sys.exit(0 if ImageGrab.grab(bbox=box, xdisplay=sys.argv[1]).tobytes() != first else 1)
PY
}

start_pelorin "$1"
window_changes "$window" || fail "the cube does not turn while the window shows"

xdotool windowunmap "$window"
sleep 1
before=$(cpu_ticks)
sleep 4
after=$(cpu_ticks)
hertz=$(getconf CLK_TCK)
# At most 2% of a core over the four seconds.
[ $(( (after - before) * 100 )) -le $(( 2 * 4 * hertz )) ] ||
    fail "hidden, the program took $(( after - before )) ticks of $hertz a second in 4 s"

xdotool windowmap "$window"
sleep 0.5
window_changes "$window" || fail "shown again, the cube does not turn"
kill -s TERM "$pelorin_pid"
expect_exit 0 "SIGTERM"

start_pelorin "$1" --run-for 600
xdotool windowunmap "$window"
sleep 1.5
kill -s TERM "$pelorin_pid"
expect_exit 0 "SIGTERM while hidden, with --run-for 600"
echo "$window_test: passed"
