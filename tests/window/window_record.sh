#!/usr/bin/env bash
# --record in a window scaled twice: the recording holds the screen in points
# (320 x 480), frames that differ as the cube turns, and lasts as long as
# the run did.
# usage: window_record.sh PELORIN
set -euo pipefail
source "$(dirname "$0")/x_session.bash"
run_in_x_session "$@"

make_scratch
recording=$scratch/run.webp
started=$(date +%s.%N)
start_pelorin "$1" --window-scale 2 --record "$recording"

xdotool mousemove --window "$window" 200 400 sleep 0.2 mousedown 1 \
    mousemove --window "$window" 260 400 mousemove --window "$window" 320 410 \
    mousemove --window "$window" 400 420 mouseup 1
expect_log_line 'new spin vector = $'
sleep 0.5
[ -e "$recording" ] && fail "the recording appeared before the run ended"
close_and_expect_exit
ended=$(date +%s.%N)

/usr/bin/python3 - "$recording" "$started" "$ended" <<'PY' || fail "the recording is not what the window showed"
import sys
from PIL import Image, ImageChops, ImageSequence

path, ran = sys.argv[1], float(sys.argv[3]) - float(sys.argv[2])
with Image.open(path) as image:
    assert image.format == "WEBP" and image.size == (320, 480), (image.format, image.size)
    frames, total = [], 0
    for frame in ImageSequence.Iterator(image):
        frame.load()
        total += frame.info["duration"]
        frames.append(frame.convert("RGB"))
    assert len(frames) > 10, len(frames)
    # Unchanged frames are merged: each differs from the one before it.
    for before, after in zip(frames, frames[1:]):
        assert ImageChops.difference(before, after).getbbox() is not None
    # From launch to the end, within the time this script saw the run take.
    assert 0.7 <= total / 1000 <= ran, (total, ran)
PY
echo "$window_test: passed"
