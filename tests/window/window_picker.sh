#!/usr/bin/env bash
# The photo picker in a real window: a click on "Photo" slides it up over the
# cube showing the library's one album, a click on the photo's thumbnail puts
# the photo on the cube, and the window shows the cube in its colours.
# usage: window_picker.sh PELORIN
set -euo pipefail
source "$(dirname "$0")/x_session.bash"
run_in_x_session "$@"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
photos=$scratch/Pictures
mkdir "$photos"
# A red photo, 64 x 48.
python3 - "$photos/red.png" <<'PYTHON'
import struct, sys, zlib
width, height = 64, 48
rows = b"".join(b"\x00" + b"\xff\x00\x00" * width for _ in range(height))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PYTHON

export XDG_CACHE_HOME=$scratch/cache
start_pelorin "$1" --photos "$photos"
trap 'stop_pelorin; rm -rf "$scratch"' EXIT

pixel() { python3 "$window_test_dir/window_pixel.py" "$window" "$1" "$2"; }

# Waits until the pixel at x, y is near the colour "R G B" (within 40 each).
expect_pixel() {
    local x=$1 y=$2 want=$3 what=$4 tries got
    for tries in $(seq 50); do
        got=$(pixel "$x" "$y")
        python3 -c "import sys; a=sys.argv[1].split(); b=sys.argv[2].split(); \
sys.exit(0 if all(abs(int(p) - int(q)) <= 40 for p, q in zip(a, b)) else 1)" "$got" "$want" && return
        sleep 0.1
    done
    fail "$what: the pixel at $x, $y is ($got), not near ($want)"
}

expect_pixel 160 240 "255 255 255" "the bare cube"
xdotool mousemove --window "$window" 160 440 click 1
# The album's first thumbnail, top left of the grid under the 44-point bar.
expect_pixel 41 85 "255 0 0" "the photo's thumbnail"
sleep 0.5   # the slide, a third of a second, is over: the window takes touches again
xdotool mousemove --window "$window" 41 85 click 1
expect_pixel 160 240 "255 0 0" "the cube wearing the photo"
expect_pixel 300 22 "0 0 0" "the picker gone"

close_and_expect_exit
echo "$window_test: passed"
