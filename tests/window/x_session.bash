# What the window tests share: a virtual X server of their own, the program
# in it, its window, its log, and its end. Sourced by the tests, not a test.

window_test=$(basename "$0" .sh)
window_test_dir=$(cd "$(dirname "$0")" && pwd)

fail() {
    echo "$window_test: $*" >&2
    if [ -n "${pelorin_log:-}" ] && [ -s "$pelorin_log" ]; then
        echo "--- what the program wrote to standard error:" >&2
        cat "$pelorin_log" >&2
    fi
    exit 1
}

# Runs the calling script again under its own X server, unless it already is.
run_in_x_session() {
    if [ -n "${PELORIN_X_SESSION:-}" ]; then
        return
    fi
    local tool
    for tool in xvfb-run Xvfb xauth xdotool python3; do
        command -v "$tool" >/dev/null || fail "needs $tool, which is not installed"
    done
    export PELORIN_X_SESSION=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "$@"
}

stop_pelorin() {
    if [ -n "${pelorin_pid:-}" ] && kill -0 "$pelorin_pid" 2>/dev/null; then
        kill "$pelorin_pid" 2>/dev/null || true
        wait "$pelorin_pid" 2>/dev/null || true
    fi
    if [ -n "${session_dir:-}" ]; then
        rm -rf "$session_dir"
    fi
    if [ -n "${scratch:-}" ]; then
        rm -rf "$scratch"
    fi
}

# Ends what the test started: the program, and what a session helper sourced
# after this one adds to it.
end_test() {
    stop_pelorin
}

# A folder of the test's own, for what it gives the program before starting
# it (photos, a recording's path): sets scratch, removed when the test ends.
make_scratch() {
    scratch=$(mktemp -d)
    trap end_test EXIT
}

# Starts the program, with any options after it, and waits for its window,
# titled window_title (Pelorin, unless set); sets pelorin_pid and window.
start_pelorin() {
    local program=$1
    shift
    [ -x "$program" ] || fail "no program at '$program'"
    session_dir=$(mktemp -d)
    pelorin_log=$session_dir/stderr.txt
    trap end_test EXIT
    # With the signals a terminal would deliver: a shell without job control
    # starts background programs with SIGINT ignored.
    env --default-signal "$program" "$@" 2>"$pelorin_log" &
    pelorin_pid=$!
    local title=${window_title:-Pelorin}
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1) || true
    [ -n "$window" ] || fail "no window titled $title appeared within 20 s"
}

# The log's lines so far are not news: expect_log_line looks past them.
mark_log() {
    log_mark=$(wc -l <"$pelorin_log")
}

# The program's standard error since mark_log (all of it, before any mark).
log_since_mark() {
    tail -n +"$(( ${log_mark:-0} + 1 ))" "$pelorin_log"
}

# Waits until the program's standard error has a line matching the pattern
# (at least COUNT such lines, if given) since mark_log.
expect_log_line() {
    local pattern=$1 count=${2:-1}
    local tries
    for tries in $(seq 100); do
        [ "$(log_since_mark | grep -cE -- "$pattern")" -ge "$count" ] && return
        kill -0 "$pelorin_pid" 2>/dev/null || fail "the program ended before logging a line matching '$pattern'"
        sleep 0.1
    done
    fail "not $count lines matching '$pattern' within 10 s"
}

# Expects the program to end by itself within a few seconds, with the status
# given; the rest of the arguments say what made it end.
expect_exit() {
    local expected=$1
    shift
    local tries
    for tries in $(seq 50); do
        kill -0 "$pelorin_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pelorin_pid" 2>/dev/null && fail "the program was still running 5 s after $*"
    local status=0
    wait "$pelorin_pid" || status=$?
    pelorin_pid=
    [ "$status" -eq "$expected" ] || fail "the program exited with status $status, not $expected, after $*"
}

# Closes the window as a window manager's close button does, and expects the
# program to end by itself, with status 0, within a few seconds.
close_and_expect_exit() {
    python3 "$window_test_dir/close_window.py" "$window" || fail "could not ask the window to close"
    expect_exit 0 "its window was closed"
}

# Waits up to 10 s for a server's socket: wait_for_socket PATH NAME
wait_for_socket() {
    local tries
    for tries in $(seq 100); do
        [ -S "$1" ] && return
        sleep 0.1
    done
    fail "$2 did not start"
}

# Writes a PNG of one colour, 64 x 48: write_png FILE R G B
write_png() {
    python3 - "$@" <<'PYTHON'
import struct, sys, zlib
path, colour = sys.argv[1], bytes(int(c) for c in sys.argv[2:5])
width, height = 64, 48
rows = b"".join(b"\x00" + colour * width for _ in range(height))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
with open(path, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PYTHON
}

# A library of one red photo, with a thumbnail cache of the test's own:
# makes the scratch folder and sets photos to the library's folder.
make_red_library() {
    make_scratch
    photos=$scratch/Pictures
    mkdir "$photos"
    write_png "$photos/red.png" 255 0 0
    export XDG_CACHE_HOME=$scratch/cache
}

# Waits up to 5 s until the window's pixel at x, y is near the colour "R G B"
# (within 40 each): expect_pixel X Y "R G B" WHAT
expect_pixel() {
    local x=$1 y=$2 want=$3 what=$4 tries got
    for tries in $(seq 50); do
        got=$(python3 "$window_test_dir/window_pixel.py" "$window" "$x" "$y")
        python3 -c "import sys; a=sys.argv[1].split(); b=sys.argv[2].split(); \
sys.exit(0 if all(abs(int(p) - int(q)) <= 40 for p, q in zip(a, b)) else 1)" "$got" "$want" && return
        sleep 0.1
    done
    fail "$what: the pixel at $x, $y is ($got), not near ($want)"
}
