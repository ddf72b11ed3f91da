#!/usr/bin/env bash
# The photo library kept current in a real window: with the picker open on
# its one album, a photo copied into the folder appears first in the grid,
# newest first, without the picker being shown again; one removed goes.
# usage: window_live_library.sh PELORIN
set -euo pipefail
source "$(dirname "$0")/x_session.bash"
run_in_x_session "$@"

make_scratch
photos=$scratch/Pictures
mkdir -p "$photos/2024/05"

write_png "$photos/2024/05/red.png" 255 0 0
touch -d '2024-05-01 12:00' "$photos/2024/05/red.png"

export XDG_CACHE_HOME=$scratch/cache
start_pelorin "$1" --photos "$photos"

xdotool mousemove --window "$window" 160 440 click 1
# The album (a folder two levels deep) opens straight on its grid.
expect_pixel 41 85 "255 0 0" "the photo in the album's first square"
sleep 0.5

# Copied in while the grid is open, written elsewhere and moved in whole, as
# file managers do.
write_png "$scratch/blue.png" 0 0 255
mv "$scratch/blue.png" "$photos/2024/05/blue.png"
expect_pixel 41 85 "0 0 255" "the photo copied in, newest, first"
expect_pixel 120 85 "255 0 0" "the older photo, second"

rm "$photos/2024/05/blue.png"
expect_pixel 41 85 "255 0 0" "the older photo first again once the new one is gone"

close_and_expect_exit
echo "$window_test: passed"
