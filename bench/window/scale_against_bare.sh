#!/usr/bin/env bash
# Frames in the window at a scale against their floor: bench_window at that
# scale and bench_bare_window at the same pixels, interleaved round by round,
# then the median CPU of each (cores, at the 60 frames a second both hold)
# and the ratio (goal: at most 1.10). With a third argument, a build of the
# program as it was before (its bench_window) runs at the same scale too.
# Run under an X server of its own:
#   xvfb-run -a -s "-screen 0 1280x1024x24" bench/window/scale_against_bare.sh BUILD SCALE [ROUNDS [OLD_BUILD]]
set -euo pipefail
build=$(cd "$1" && pwd)
scale=$2
rounds=${3:-5}
old=${4:-}
width=$(echo "320 * $scale / 1" | bc)
height=$(echo "480 * $scale / 1" | bc)
cores() { grep -o '[0-9.]* cores' | cut -d' ' -f1; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
program=() bare=() before=()
for round in $(seq "$rounds"); do
    program+=("$("$build/bench/bench_window" --seconds 5 --scale "$scale" | cores)")
    bare+=("$("$build/bench/bench_bare_window" --seconds 5 --width "$width" --height "$height" | cores)")
    [ -n "$old" ] && before+=("$("$old/bench/bench_window" --seconds 5 --scale "$scale" | cores)")
    echo "round $round: program ${program[-1]}, bare ${bare[-1]}${old:+, before ${before[-1]}} cores"
done
p=$(printf '%s\n' "${program[@]}" | median)
b=$(printf '%s\n' "${bare[@]}" | median)
echo "scale $scale ($width x $height pixels), medians: program $p cores, bare $b cores, ratio $(echo "scale=3; $p / $b" | bc) (goal: at most 1.10)"
if [ -n "$old" ]; then
    o=$(printf '%s\n' "${before[@]}" | median)
    echo "before: $o cores, now against before $(echo "scale=3; $p / $o" | bc) (goal: at most 1.00)"
fi
