#!/usr/bin/env bash
# `cmake --install` into a temporary DESTDIR, under a prefix of its own: the
# programs, the window module and the interface descriptions in one folder,
# links in bin, and the icons; the installed program runs headless from
# there, on what was installed.
# usage: install_and_run.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/installation.bash"
build_dir=$1

prefix=/opt/pelorin-test
install_into "$build_dir" "$prefix"
root=$staging$prefix

program=$root/bin/pelorin
[ -x "$program" ] || fail "no program at bin/pelorin"
bundle=$(dirname "$(readlink -f "$program")")
case $bundle in
"$root"/*) ;;
*) fail "bin/pelorin leads out of the installation, to $bundle" ;;
esac
for file in pelorin pelorin-decoder pelorin-window.so MainWindow.json pelorin-photosaving \
    pelorin-photosaving.resources/MainWindow.json; do
    [ -f "$bundle/$file" ] || fail "no $file beside the installed program"
done

icons=$root/share/icons/hicolor
grep -q '<svg' "$icons/scalable/apps/pelorin.svg" 2>/dev/null || fail "no scalable icon"
for size in 16 32 48 64 128 256; do
    png=$icons/${size}x$size/apps/pelorin.png
    [ -f "$png" ] || fail "no icon of $size x $size"
    # The width and height of a PNG's header, big-endian at bytes 16 and 20.
    [ "$(od -An -tu4 --endian=big -j16 -N8 "$png" | tr -s ' ')" = " $size $size" ] ||
        fail "the $size x $size icon has another size"
done

cd "$staging"
"$program" --version | grep -qE '^pelorin [0-9]+\.[0-9]+\.[0-9]+$' || fail "the installed program gives no version"
runs_headless "$program"

# The photo-saving build beside it, on its own description.
saving=$root/bin/pelorin-photosaving
[ -x "$saving" ] || fail "no program at bin/pelorin-photosaving"
[ "$(dirname "$(readlink -f "$saving")")" = "$bundle" ] || fail "bin/pelorin-photosaving leads elsewhere than bin/pelorin"
runs_headless "$saving"

# What it reads is what was installed, not the build's copy.
rm "$bundle/MainWindow.json"
if "$program" --headless --run-for 0.1 2>"$staging/stderr"; then
    fail "the installed program ran without its interface description"
fi
grep -qF "$bundle/MainWindow.json" "$staging/stderr" || fail "the installed program looked elsewhere: $(cat "$staging/stderr")"
echo "$test_name: passed"
