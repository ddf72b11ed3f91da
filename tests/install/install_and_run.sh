#!/usr/bin/env bash
# `cmake --install` into a temporary DESTDIR, under a prefix of its own: the
# programs, the window module and the interface descriptions in one folder,
# links in bin, a menu entry that desktop-file-validate accepts and the icons; the
# installed program runs headless from there, on what was installed.
# usage: install_and_run.sh BUILD_DIR
set -euo pipefail
build_dir=$1
test_name=$(basename "$0" .sh)

fail() {
    echo "$test_name: $*" >&2
    exit 1
}

command -v desktop-file-validate >/dev/null || fail "needs desktop-file-validate (desktop-file-utils)"
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
prefix=/opt/pelorin-test
DESTDIR=$staging cmake --install "$build_dir" --prefix "$prefix" >"$staging/install.log" ||
    fail "cmake --install failed: $(cat "$staging/install.log")"
root=$staging$prefix

program=$root/bin/pelorin
[ -x "$program" ] || fail "no program at bin/pelorin"
bundle=$(dirname "$(readlink -f "$program")")
case $bundle in
"$root"/*) ;;
*) fail "bin/pelorin leads out of the installation, to $bundle" ;;
esac
for file in pelorin pelorin-window.so MainWindow.json pelorin-photosaving \
    pelorin-photosaving.resources/MainWindow.json; do
    [ -f "$bundle/$file" ] || fail "no $file beside the installed program"
done

entry=$root/share/applications/pelorin.desktop
[ -f "$entry" ] || fail "no menu entry at share/applications/pelorin.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the menu entry"
grep -qx 'Icon=pelorin' "$entry" || fail "the menu entry names no icon pelorin"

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
"$program" --headless --run-for 0.2 --capture "$staging/frame.png" 2>"$staging/stderr" ||
    fail "the installed program failed: $(cat "$staging/stderr")"
[ "$(od -An -c -j1 -N3 "$staging/frame.png" | tr -d ' ')" = "PNG" ] || fail "the installed program captured no PNG"

# The photo-saving build beside it, on its own description.
saving=$root/bin/pelorin-photosaving
[ -x "$saving" ] || fail "no program at bin/pelorin-photosaving"
[ "$(dirname "$(readlink -f "$saving")")" = "$bundle" ] || fail "bin/pelorin-photosaving leads elsewhere than bin/pelorin"
"$saving" --headless --run-for 0.1 2>"$staging/stderr" ||
    fail "the installed photo-saving program failed: $(cat "$staging/stderr")"

# What it reads is what was installed, not the build's copy.
rm "$bundle/MainWindow.json"
if "$program" --headless --run-for 0.1 2>"$staging/stderr"; then
    fail "the installed program ran without its interface description"
fi
grep -qF "$bundle/MainWindow.json" "$staging/stderr" || fail "the installed program looked elsewhere: $(cat "$staging/stderr")"
echo "$test_name: passed"
