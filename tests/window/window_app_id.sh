#!/usr/bin/env bash
# Each program's window says which menu entry it belongs to, so that docks
# and software centres show it with the entry's name and icon: for every
# menu entry of the build, the program it runs gives the entry's id as its
# app id on Wayland (under weston, nested in the test's X server) and as both
# parts of its WM_CLASS on X11, which is also the entry's StartupWMClass; and
# its window is titled with the entry's Name on both.
# usage: window_app_id.sh PELORIN
set -euo pipefail
source "$(dirname "$0")/x_session.bash"
run_in_x_session "$@"
command -v weston >/dev/null || fail "needs weston, which is not installed"
command -v xprop >/dev/null || fail "needs xprop, which is not installed"
build_dir=$(dirname "$1")

# wayland_toplevel PROGRAM: the app id and the title the program's window
# sends the compositor, one a line, from the requests it logs
# (xdg_toplevel@N before Wayland 1.23, xdg_toplevel#N after).
wayland_toplevel() {
    local runtime
    runtime=$(mktemp -d)
    chmod 700 "$runtime"
    XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --use-pixman --socket=pelorin-app-id \
        --width=400 --height=600 >"$runtime/weston.log" 2>&1 &
    local weston=$! tries
    for tries in $(seq 100); do
        [ -S "$runtime/pelorin-app-id" ] && break
        sleep 0.1
    done
    [ -S "$runtime/pelorin-app-id" ] || fail "weston did not start: $(cat "$runtime/weston.log")"
    env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=pelorin-app-id WAYLAND_DEBUG=client \
        "$1" 2>"$runtime/requests.txt" &
    local program=$!
    for tries in $(seq 100); do
        grep -q 'set_app_id(' "$runtime/requests.txt" && grep -q 'set_title(' "$runtime/requests.txt" && break
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    kill "$program" "$weston" 2>/dev/null || true
    wait "$program" "$weston" 2>/dev/null || true
    local request
    for request in set_app_id set_title; do
        sed -n "s/.*xdg_toplevel[@#][0-9]*\.$request(\"\(.*\)\").*/\1/p" "$runtime/requests.txt" | tail -n 1
    done
    rm -rf "$runtime"
}

entries=("$build_dir"/desktop/*.desktop)
[ -f "${entries[0]}" ] || fail "no menu entries in $build_dir/desktop"
for entry in "${entries[@]}"; do
    id=$(basename "$entry" .desktop)
    program=$build_dir/$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    startup_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
    window_title=$(sed -n 's/^Name=//p' "$entry")
    [ "$startup_class" = "$id" ] || fail "$id.desktop matches windows of the class '$startup_class', not $id"

    start_pelorin "$program"
    class=$(xprop -id "$window" WM_CLASS)
    [ "$class" = "WM_CLASS(STRING) = \"$id\", \"$id\"" ] || fail "$(basename "$program") on X11: $class, not $id"
    stop_pelorin

    { read -r app_id; read -r title; } < <(wayland_toplevel "$program")
    [ "$app_id" = "$id" ] || fail "$(basename "$program") on Wayland gives the app id '$app_id', not $id"
    [ "$title" = "$window_title" ] || fail "$(basename "$program") on Wayland is titled '$title', not $window_title"
done
echo "$window_test: passed"
