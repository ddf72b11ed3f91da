# What the touchscreen tests share: mutter of their own, headless, with one
# virtual monitor, on a D-Bus session bus and a PipeWire of their own, and a
# virtual touchscreen on that monitor (touch_driver.py) whose fingers are
# placed at points of the program's screen. Sourced after x_session.bash, not
# a test.

touchscreen_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Debian's own Python, whose D-Bus and imaging modules install-deps brings.
debian_python=/usr/bin/python3

# Ends the test as one that could not run here, with CTest's code for that;
# inside mutter, whose own status says only whether its command failed, by
# leaving word for run_in_mutter_session.
skip() {
    echo "$window_test: skipped: $*"
    if [ -n "${PELORIN_MUTTER_SESSION:-}" ]; then
        touch "$PELORIN_MUTTER_ROOT/skipped"
        exit 0
    fi
    exit 77
}

# Runs the calling script again inside mutter, headless, with a monitor of
# WIDTH x HEIGHT pixels, and Xwayland for X11 clients when WINDOW_SYSTEM is
# x11 (none for wayland), unless it already runs there; skips the test when
# the tools are not installed.
# usage: run_in_mutter_session WINDOW_SYSTEM WIDTH HEIGHT "$@"
run_in_mutter_session() {
    local window_system=$1 width=$2 height=$3
    shift 3
    if [ -n "${PELORIN_MUTTER_SESSION:-}" ]; then
        return
    fi
    local tools=(dbus-run-session mutter pipewire wireplumber "$debian_python")
    local no_x11=--no-x11
    if [ "$window_system" = x11 ]; then
        tools+=(Xwayland xdotool xwininfo)
        no_x11=
    fi
    local tool
    for tool in "${tools[@]}"; do
        command -v "$tool" >/dev/null || skip "needs $tool, which is not installed"
    done
    "$debian_python" -c 'import dbus, PIL' 2>/dev/null || skip "needs Python's dbus and PIL modules (python3-dbus, python3-pil)"

    local root status=0
    root=$(mktemp -d)
    mkdir -m 700 "$root/runtime"
    # Mutter's settings of the test's own, not the desktop's: a new window
    # is centred on the monitor, and left at its size (a resizable one
    # nearly the monitor's size would otherwise open maximised).
    mkdir -p "$root/config/glib-2.0/settings"
    printf '[org/gnome/mutter]\ncenter-new-windows=true\nauto-maximize=false\n' >"$root/config/glib-2.0/settings/keyfile"
    PELORIN_MUTTER_SESSION=$window_system PELORIN_MUTTER_ROOT=$root XDG_RUNTIME_DIR=$root/runtime XDG_CONFIG_HOME=$root/config \
        GSETTINGS_BACKEND=keyfile dbus-run-session -- \
        mutter --headless --wayland $no_x11 --wayland-display=pelorin-touch --virtual-monitor "${width}x${height}" \
        -- bash "$0" "$@" >"$root/mutter.log" 2>&1 || status=$?
    # Mutter's own words only when the test failed; the test's are among them.
    if [ "$status" -eq 0 ]; then
        grep -F "$window_test" "$root/mutter.log" || true
    else
        cat "$root/mutter.log" >&2
    fi
    [ "$status" -ne 0 ] || [ ! -e "$root/skipped" ] || status=77
    rm -rf "$root"
    exit "$status"
}

stop_touchscreen() {
    if [ -n "${touch_driver_PID:-}" ]; then
        kill "$touch_driver_PID" 2>/dev/null || true
        wait "$touch_driver_PID" 2>/dev/null || true
    fi
    local pid
    for pid in ${pipewire_pids:-}; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}

end_test() {
    stop_pelorin
    stop_touchscreen
}

# Starts PipeWire, which mutter's screen casts need, and the touchscreen,
# the monitor first given SCALE if one is given; sets monitor_width and
# monitor_height. Mutter makes its touchscreen at the first touch, and its
# keyboard at the first key, and neither reaches a window: a touch and a key
# (Shift) are made here, before any window is there.
start_touchscreen() {
    local scale=${1:-}
    trap end_test EXIT
    pipewire >"$XDG_RUNTIME_DIR/pipewire.log" 2>&1 &
    pipewire_pids=$!
    wait_for_socket "$XDG_RUNTIME_DIR/pipewire-0" PipeWire
    wireplumber >"$XDG_RUNTIME_DIR/wireplumber.log" 2>&1 &
    pipewire_pids+=" $!"
    coproc touch_driver { exec "$debian_python" "$touchscreen_dir/touch_driver.py" ${scale:+--scale "$scale"} 2>&1; }
    local ready
    read -r -t 20 -u "${touch_driver[0]}" ready monitor_width monitor_height ||
        fail "the touchscreen did not start"
    [ "$ready" = ready ] || fail "the touchscreen did not start: $ready $monitor_width $monitor_height"
    touch_command down 0 0 0
    touch_command up 0
    touch_command key 42
}

# Sends one command to the touchscreen and waits for mutter to take it.
touch_command() {
    local reply
    echo "$*" >&"${touch_driver[1]}"
    read -r -t 10 -u "${touch_driver[0]}" reply || fail "the touchscreen did not answer '$*'"
    [ "$reply" = ok ] || fail "the touchscreen refused '$*': $reply"
}

# Where the program's screen lies on the monitor: its top left corner, in
# the monitor's pixels, and the pixels a point spans.
place_screen() {
    screen_left=$1 screen_top=$2 screen_scale=$3
}

# The screen in a window's box on the monitor: whole, at the largest scale
# that fits, centred.
# usage: place_screen_in LEFT TOP WIDTH HEIGHT
place_screen_in() {
    place_screen $(awk -v left="$1" -v top="$2" -v width="$3" -v height="$4" 'BEGIN {
        scale = width / 320 < height / 480 ? width / 320 : height / 480
        print left + (width - 320 * scale) / 2, top + (height - 480 * scale) / 2, scale }')
}

# The X11 window's box on the monitor, "LEFT TOP WIDTH HEIGHT": xwininfo's
# absolute place, as xdotool counts mutter's frame twice.
x11_window_box() {
    xwininfo -id "$window" | awk '/Absolute upper-left X:/ { left = $NF } /Absolute upper-left Y:/ { top = $NF }
        /Width:/ { width = $NF } /Height:/ { height = $NF } END { print left, top, width, height }'
}

# The monitor's pixel at a point of the screen: "X Y".
monitor_point() {
    awk -v x="$1" -v y="$2" -v left="$screen_left" -v top="$screen_top" -v scale="$screen_scale" \
        'BEGIN { printf "%.2f %.2f", left + x * scale, top + y * scale }'
}

# Fingers at points of the program's screen.
# usage: finger_down SLOT X Y; finger_move SLOT X Y; finger_up SLOT
finger_down() { touch_command down "$1" $(monitor_point "$2" "$3"); }
finger_move() { touch_command motion "$1" $(monitor_point "$2" "$3"); }
finger_up() { touch_command up "$1"; }

# A tap: a finger down and up at a point.
tap() {
    finger_down 9 "$1" "$2"
    sleep 0.05
    finger_up 9
}

# One finger from X0, Y0 to X1, Y1 in STEPS moves, one each 20 ms, lifting as
# it makes the last (a flick).
# usage: flick X0 Y0 X1 Y1 STEPS
flick() {
    local x0=$1 y0=$2 x1=$3 y1=$4 steps=$5 step
    finger_down 1 "$x0" "$y0"
    for step in $(seq "$steps"); do
        sleep 0.02
        finger_move 1 $(( x0 + (x1 - x0) * step / steps )) $(( y0 + (y1 - y0) * step / steps ))
    done
    finger_up 1
}

# Starts the program on the session's window system, with any options after
# it, and waits until a tap on its screen reaches it: sets pelorin_pid, and
# the screen's place (place_screen). On X11 the window's place is read; on
# Wayland mutter centres the window, which draws no decorations of its own
# there (none from libdecor), so the screen is the window.
start_on_touchscreen() {
    local program=$1
    shift
    [ -x "$program" ] || fail "no program at '$program'"
    if [ "$PELORIN_MUTTER_SESSION" = x11 ]; then
        # An X11 window, through Xwayland.
        unset WAYLAND_DISPLAY
        start_pelorin "$program" "$@"
        # Mutter's frame round it may be a window of the same name, of
        # another program (mutter-x11-frames).
        window=$(xdotool search --all --onlyvisible --pid "$pelorin_pid" --name "^${window_title:-Pelorin}\$" | head -n 1) ||
            true
        [ -n "$window" ] || fail "the program's window is not among those of its name"
        place_screen_in $(x11_window_box)
    else
        session_dir=$(mktemp -d)
        pelorin_log=$session_dir/stderr.txt
        : >"$pelorin_log"
        env --default-signal -u DISPLAY SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR=0 "$program" "$@" 2>"$pelorin_log" &
        pelorin_pid=$!
        local scale=${wayland_scale:-1}
        place_screen_in $(( (monitor_width - 320 * scale) / 2 )) $(( (monitor_height - 480 * scale) / 2 )) \
            $(( 320 * scale )) $(( 480 * scale ))
    fi
    tap_until_the_cube_answers 160 100 "$(no_tap_reached)"
}

no_tap_reached() {
    echo "no tap at the screen's place on the monitor (its top left at $screen_left, $screen_top, $screen_scale pixels a point) reached the program"
}

# Taps at a point, again and again, up to TRIES times, until the cube takes
# a tap (in the dead zone, it only logs that it ended).
# usage: taps_reach_the_cube X Y TRIES
taps_reach_the_cube() {
    local tries
    mark_log
    for tries in $(seq "$3"); do
        tap "$1" "$2"
        sleep 0.2
        log_since_mark | grep -q 'touches ended$' && return
        kill -0 "$pelorin_pid" 2>/dev/null || fail "the program ended before a tap reached its cube"
    done
    return 1
}

# The same, failing with the words given if none did within 15 s.
# usage: tap_until_the_cube_answers X Y WHAT
tap_until_the_cube_answers() {
    taps_reach_the_cube "$1" "$2" 50 || fail "$3 within 15 s"
}
