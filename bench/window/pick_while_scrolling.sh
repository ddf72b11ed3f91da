#!/usr/bin/env bash
# A big photo picked in a real window (under Xvfb) while the mouse wheel
# keeps turning over the grid, so that every frame differs from the last:
# the longest frame in the 1.5 s after the tap is how long the window froze.
# Frames and their durations come from the program's own --record.
#
# usage: pick_while_scrolling.sh PELORIN BENCH_TEXTURE [WIDTH HEIGHT [GOAL_MS]]
# (defaults: 4032 x 3024). The goal: the bare upload of the photo's texture
# plus 60 ms, the upload timed by `bench_texture --upload` in this run, just
# before the program starts; GOAL_MS overrides it.
set -euo pipefail
source "$(dirname "$0")/../../tests/window/x_session.bash"
window_test_dir=$(cd "$(dirname "$0")/../../tests/window" && pwd)
run_in_x_session "$@"

program=$1 texture_bench=$2 width=${3:-4032} height=${4:-3024} goal=${5:-}
texture_side() {   # the next power of two above a side, as the texture has it
    local side=2
    while [ "$side" -le "$1" ] && [ "$side" -lt 16384 ]; do side=$((side * 2)); done
    echo "$side"
}
texture_width=$(texture_side "$width") texture_height=$(texture_side "$height")
if [ -z "$goal" ]; then
    upload=$("$texture_bench" --upload "$texture_width" --upload-height "$texture_height" --picks 3)
    echo "$upload"
    upload_ms=$(sed -n 's/^glTexImage2D of [0-9 x]*: \([0-9.]*\) ms.*/\1/p' <<<"$upload")
    [ -n "$upload_ms" ] || fail "could not read the bare upload's time"
    goal=$(python3 -c "print($upload_ms + 60)")
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
photos=$scratch/Pictures
mkdir "$photos"
"$texture_bench" --write-photo "$photos/photo000.jpg" --width "$width" --height "$height"
# Hard links: a grid long enough to scroll for seconds, in the disk space of one photo.
for i in $(seq 1 399); do ln "$photos/photo000.jpg" "$photos/photo$(printf %03d "$i").jpg"; done
export XDG_CACHE_HOME=$scratch/cache
recording=$scratch/run.webp

launched=$(date +%s.%N)
start_pelorin "$program" --photos "$photos" --record "$recording"
trap 'stop_pelorin; rm -rf "$scratch"' EXIT
sleep 1
# A flick, so that the cube turns under the picker and after it.
xdotool mousemove --window "$window" 100 200 mousedown 1 mousemove --window "$window" 160 220 \
    mousemove --window "$window" 230 240 mouseup 1
sleep 0.3
xdotool mousemove --window "$window" 160 440 click 1
sleep 4   # the slide, and the first screen of thumbnails made

# Down, a notch (40 points) each 1/60 s, for 1 s before the tap and 2 s
# after it, so that every frame shows the grid, then the cube, moved on; the
# tap lands on whichever photo the grid has under the pointer then (the
# third column: all the photos are one).
xdotool mousemove --window "$window" 200 300
read -r wheel_began tapped wheel_ended < <(/usr/bin/python3 "$(dirname "$0")/turn_wheel.py" 3 1)
expect_log_line 'new spin vector = $'
# Once the picker has gone, the wheel pinches the cube: the tap fell on a photo.
expect_log_line '= dist initial > final$'
close_and_expect_exit

cp "$recording" /tmp/pick-while-scrolling.webp 2>/dev/null || true
/usr/bin/python3 - "$recording" "$launched" "$wheel_began" "$tapped" "$wheel_ended" "$goal" "$width" "$height" <<'PY'
import sys
from PIL import Image, ImageSequence

path, launched, began, tapped, ended, goal = sys.argv[1], *map(float, sys.argv[2:7])
width, height = sys.argv[7], sys.argv[8]
with Image.open(path) as image:
    durations = []  # ms
    for frame in ImageSequence.Iterator(image):
        frame.load()
        durations.append(frame.info["duration"])
starts, t = [], 0.0
for d in durations:
    starts.append(t)
    t += d / 1000
# The recording starts with the first screen, some tenths of a second after
# the launch, so that times on its clock are early by as much: the frames
# looked at are those shown while the wheel turned, from 0.2 s after it
# began to its end, and those after the tap are taken from 0.6 s before it
# (frames while the wheel turns before the tap are short: what the tap
# brings can only be longer), so that the frame the tap holds is never
# missed. The tap came 1 s in, 2 s before the end.
early = 0.6
wheel = [(d, s) for d, s in zip(durations, starts) if s >= began - launched + 0.2 and s <= ended - launched]
after = [(d, s) for d, s in wheel if s + d / 1000 >= tapped - launched - early and s <= tapped - launched + 1.5]
before = [d for d, s in wheel if s + d / 1000 < tapped - launched - early]
longest, at = max(after)
print(f"{width} x {height} photo: {len(durations)} frames recorded, {len(wheel)} while the wheel turned "
      f"({ended - began:.1f} s), {len(after)} from {early} s before the tap to 1.5 s after it; the longest of these held "
      f"{longest:.0f} ms; the longest before them: {max(before, default=0):.0f} ms; goal at most {goal:.0f} ms: "
      f"{'met' if longest <= goal else 'NOT met'}")
print("the frames about the tap (ms):", " ".join(f"{d:.0f}" for d, s in after))
PY
