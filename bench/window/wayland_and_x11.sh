#!/usr/bin/env bash
# The window on Wayland and on X11, in one run, the two interleaved round by
# round: weston nested in the X server, bench_window on each (screens shown a
# second and the CPU of the whole process, visible and spinning), then the
# program itself hidden on each (X11: unmapped; Wayland: the compositor's
# screen blanked, so that it asks for no frames) and its CPU time over five
# seconds. Run under an X server of its own:
#   xvfb-run -a -s "-screen 0 1280x1024x24" bench/window/wayland_and_x11.sh BUILD [ROUNDS]
set -euo pipefail
build=$(cd "$1" && pwd)
rounds=${2:-3}
bench_window=$build/bench/bench_window
pelorin=$build/pelorin
[ -x "$bench_window" ] && [ -x "$pelorin" ] || { echo "no bench_window or pelorin in $build" >&2; exit 2; }

export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
printf '[shell]\npanel-position=none\nlocking=false\n' >"$XDG_RUNTIME_DIR/weston.ini"
weston_pid=
start_weston() {   # options for weston
    rm -f "$XDG_RUNTIME_DIR/bench"
    weston --backend=x11-backend.so --use-pixman --socket=bench --width=640 --height=800 \
        --config="$XDG_RUNTIME_DIR/weston.ini" "$@" >"$XDG_RUNTIME_DIR/weston.log" 2>&1 &
    weston_pid=$!
    for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/bench" ] && break; sleep 0.1; done
    sleep 1
}
stop_weston() { [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null || true; weston_pid=; }
trap 'stop_weston; rm -rf "$XDG_RUNTIME_DIR"' EXIT

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hertz=$(getconf CLK_TCK)
# Share of a core the process took over five seconds, once it has settled.
hidden_share() {   # pid
    local before after
    before=$(ticks "$1"); sleep 5; after=$(ticks "$1")
    echo "scale=2; 100 * ($after - $before) / (5 * $hertz)" | bc
}

for round in $(seq "$rounds"); do
    start_weston
    echo "round $round, X11:     $("$bench_window" --seconds 5)"
    echo "round $round, Wayland: $(env -u DISPLAY WAYLAND_DISPLAY=bench "$bench_window" --seconds 5)"
    stop_weston

    "$pelorin" 2>/dev/null &
    pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pelorin$' | head -n 1)
    sleep 1
    xdotool windowunmap "$window"
    sleep 1
    echo "round $round, X11 hidden:     $(hidden_share "$pid")% of a core"
    kill "$pid"; wait "$pid" || true

    start_weston --idle-time=2
    env -u DISPLAY WAYLAND_DISPLAY=bench "$pelorin" 2>/dev/null &
    pid=$!
    sleep 4
    echo "round $round, Wayland hidden: $(hidden_share "$pid")% of a core"
    kill "$pid"; wait "$pid" || true
    stop_weston
done
