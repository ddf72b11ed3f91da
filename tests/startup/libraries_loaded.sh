#!/usr/bin/env bash
# The libraries of drawing (cairo and what it brings), of text (Pango and
# what it brings) and of colour (Little CMS) come in when first used, the
# last two with their modules: a headless run of one frame draws nothing,
# shows no text and converts no colour, so it loads none of them, nor the
# window's SDL; a run that captures its screen draws the button's title, and
# takes the text module from beside the program.
# usage: libraries_loaded.sh PROGRAM
set -euo pipefail
program=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

fail() {
    echo "libraries_loaded: $*" >&2
    exit 1
}

# loaded NAME ARGUMENTS...: the run's log of the files the dynamic loader
# opened, in $folder/NAME.
loaded() {
    local name=$1
    shift
    LD_DEBUG=files LD_DEBUG_OUTPUT=$folder/$name "$program" "$@" >/dev/null 2>&1 || fail "$program $* failed"
    cat "$folder/$name".* >"$folder/$name"
}

loaded frame --headless --run-for 0.0167
for library in libcairo libfontconfig libX11 libpango-1.0 libpangocairo-1.0 libharfbuzz libfribidi libgobject-2.0 \
    libglib-2.0 liblcms2 libSDL2-2.0 pelorin-text pelorin-colour pelorin-window; do
    ! grep -q "file=[^ ]*$library\.so" "$folder/frame" || fail "one headless frame loads $library"
done

loaded capture --headless --run-for 0.0167 --capture "$folder/screen.png"
grep -q "file=$(dirname "$program")/pelorin-text\.so " "$folder/capture" ||
    fail "a captured screen's text does not come from the text module beside the program"
echo "libraries_loaded: passed"
