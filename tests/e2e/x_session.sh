# Sourced by the end-to-end tests: starts a private X server with a small
# window manager and stops both when the test ends.
#   start_x_session <width> <height>   exports DISPLAY
set -u

start_x_session() {
    local width=$1 height=$2 display_file
    trap stop_x_session EXIT
    # The server picks a free display itself and tells which one it took.
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 200); do [ -s "$display_file" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -n 1 "$display_file")"
    rm -f "$display_file"
    xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }
    # The window manager is ready once it publishes its client list; a window
    # mapped before that would be taken over half-way through its start. It
    # has been seen, rarely, not to get there: then it is started again.
    local attempt wm_log
    wm_log=$(mktemp)
    for attempt in 1 2 3; do
        openbox --sm-disable >"$wm_log" 2>&1 &
        WM_PID=$!
        for _ in $(seq 100); do wmctrl -l >/dev/null 2>&1 && break 2; sleep 0.05; done
        echo "window manager not ready after 5 s (attempt $attempt):" >&2
        cat "$wm_log" >&2
        kill "$WM_PID" 2>/dev/null
        wait "$WM_PID" 2>/dev/null
        WM_PID=
    done
    rm -f "$wm_log"
    [ -n "$WM_PID" ] || { echo "the window manager did not start" >&2; exit 1; }
}

stop_x_session() {
    [ -n "${PROGRAM_PID:-}" ] && kill "$PROGRAM_PID" 2>/dev/null
    [ -n "${DISPLAY:-}" ] && pkill -f "xclip -display $DISPLAY " 2>/dev/null
    [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    return 0
}

# Waits up to $2 seconds for a visible window titled exactly $1; prints its id.
wait_for_window() {
    local title=$1 seconds=$2 id
    local deadline=$((SECONDS + seconds))
    while [ $SECONDS -le $deadline ]; do
        id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.05
    done
    return 1
}

# Frame-inclusive geometry of a window as "x y width height".
window_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}

# Waits up to five seconds for the program to end and sets EXIT_STATUS to its
# exit status, or to 124 when it is still running. Not for a subshell: only
# this shell can wait for the program.
wait_for_exit() {
    EXIT_STATUS=124
    for _ in $(seq 100); do
        if ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
            wait "$PROGRAM_PID"
            EXIT_STATUS=$?
            break
        fi
        sleep 0.05
    done
    PROGRAM_PID=
}

set_clipboard() { printf '%s' "$1" | xclip -display "$DISPLAY" -selection clipboard -i >/dev/null 2>&1; }
clipboard() { timeout 5 xclip -display "$DISPLAY" -selection clipboard -o 2>/dev/null; }

# What the screen holds, for a failure report.
diagnose() {
    echo "--- windows on $DISPLAY:"
    wmctrl -lG 2>&1
    [ -n "${PROGRAM_PID:-}" ] && { kill -0 "$PROGRAM_PID" 2>/dev/null && echo "--- program running" || echo "--- program has ended"; }
}

FAILURES=0
check() {
    local what=$1 expected=$2 actual=$3
    if [ "$expected" == "$actual" ]; then
        echo "ok    $what"
    else
        echo "FAIL  $what: expected '$expected', got '$actual'"
        FAILURES=$((FAILURES + 1))
    fi
}
check_true() {
    local what=$1
    shift
    if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; FAILURES=$((FAILURES + 1)); return 1; fi
}
