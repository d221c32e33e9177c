# Sourced by the end-to-end tests: starts a private X server with a window
# manager and stops both when the test ends.
#   start_x_session <width> <height> [openbox|xfwm4] [dpi]   exports DISPLAY
# The resolution (96 dpi unless given) is the Xft.dpi resource, which is what
# Qt reads on X11.
#
# Nothing here waits a fixed time for the program: every wait polls for what
# it waits for until a deadline, so that a slow, loaded machine only makes a
# test slower. TRELO_VERSION (set by ctest) is the version the program shows.
set -u
: "${TRELO_VERSION:?TRELO_VERSION must name the version the program shows (ctest sets it)}"
# The splash window's caption: the name, two blanks, the version.
SPLASH_TITLE="TRELO  $TRELO_VERSION"

# Runs the command until it succeeds or $1 seconds (fractions allowed) have
# passed; returns whether it succeeded. It runs at least once; what it prints
# is dropped.
wait_until() {
    local deadline
    deadline=$(( ${EPOCHREALTIME/./} + $(awk -v s="$1" 'BEGIN { printf "%d", s * 1000000 }') ))
    shift
    until "$@" >/dev/null; do
        [ "${EPOCHREALTIME/./}" -ge "$deadline" ] && return 1
        sleep 0.05
    done
}

# Waits up to $3 seconds for the line $2, exactly, in the file $1.
wait_for_line() { wait_until "$3" grep -qxF -- "$2" "$1"; }

start_x_session() {
    local width=$1 height=$2 display_file
    X_WINDOW_MANAGER=${3:-openbox}
    local dpi=${4:-96}
    trap stop_x_session EXIT
    # The server picks a free display itself and tells which one it took. It
    # must not reset when its last client leaves: it would forget Xft.dpi.
    display_file=$(mktemp)
    Xvfb -displayfd 3 -noreset -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    wait_until 10 test -s "$display_file"
    export DISPLAY=":$(head -n 1 "$display_file")"
    rm -f "$display_file"
    xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }
    echo "Xft.dpi: $dpi" | xrdb -merge || { echo "xrdb could not set Xft.dpi" >&2; exit 1; }
    # A window mapped before the window manager is ready would be taken over
    # half-way through its start. Openbox has been seen, rarely, not to get
    # there: then it is started again.
    local attempt wm_log
    wm_log=$(mktemp)
    for attempt in 1 2 3; do
        start_window_manager "$wm_log"
        wait_until 10 window_manager_ready && break
        echo "window manager $X_WINDOW_MANAGER not ready after 10 s (attempt $attempt):" >&2
        cat "$wm_log" >&2
        stop_window_manager
    done
    rm -f "$wm_log"
    [ -n "$WM_PID" ] || { echo "the window manager $X_WINDOW_MANAGER did not start" >&2; exit 1; }
}

start_window_manager() {
    local log=$1
    case $X_WINDOW_MANAGER in
        openbox)
            openbox --sm-disable >"$log" 2>&1 &
            WM_PID=$!
            ;;
        xfwm4)
            # Xfce's window manager reads its settings from xfconfd over a
            # session bus: a private bus, with the settings daemon started
            # here so that both can be stopped.
            local bus xfconfd
            bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || { echo "no D-Bus session" >&2; exit 1; }
            export DBUS_SESSION_BUS_ADDRESS=${bus%%$'\n'*}
            BUS_PID=${bus##*$'\n'}
            xfconfd=$(ls /usr/lib/*/xfce4/xfconf/xfconfd 2>/dev/null | head -n 1)
            [ -x "$xfconfd" ] || { echo "xfconfd not found" >&2; exit 1; }
            NO_AT_BRIDGE=1 "$xfconfd" >"$log" 2>&1 &
            XFCONFD_PID=$!
            NO_AT_BRIDGE=1 xfwm4 --compositor=off --sm-client-disable >>"$log" 2>&1 &
            WM_PID=$!
            ;;
        *) echo "unknown window manager: $X_WINDOW_MANAGER" >&2; exit 1 ;;
    esac
}

# Openbox is ready once it publishes its client list; xfwm4 publishes that
# only with the first client, and is ready once it names itself.
window_manager_ready() {
    case $X_WINDOW_MANAGER in
        openbox) wmctrl -l >/dev/null 2>&1 ;;
        *) wmctrl -m >/dev/null 2>&1 ;;
    esac
}

stop_window_manager() {
    local pid
    for pid in ${WM_PID:-} ${XFCONFD_PID:-} ${BUS_PID:-}; do kill "$pid" 2>/dev/null; done
    [ -n "${WM_PID:-}" ] && wait "$WM_PID" 2>/dev/null
    WM_PID= XFCONFD_PID= BUS_PID=
}

stop_x_session() {
    [ -n "${PROGRAM_PID:-}" ] && kill "$PROGRAM_PID" 2>/dev/null
    local pid
    for pid in "${PEER_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    [ -n "${PEER_OUT:-}" ] && rm -f "$PEER_OUT"
    [ -n "${DISPLAY:-}" ] && pkill -f "xclip -display $DISPLAY " 2>/dev/null
    stop_window_manager
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    return 0
}

# Waits up to $2 seconds for a visible window titled exactly $1; prints its id.
wait_for_window() {
    local title=$1
    wait_until "$2" window_titled "$title" && window_titled "$title"
}
window_titled() {
    local id
    id=$(xdotool search --onlyvisible --name "^${1}\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && echo "$id"
}

# The client area of a window (inside the frame) as "x y width height", its
# position absolute on the screen.
window_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}

# The frame that the window manager put around a window, as "left right top
# bottom"; "0 0 0 0" when it announces none.
frame_extents() {
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ',')
    echo "${extents:-0 0 0 0}"
}

# The window's outer frame, title bar and border included, as "x y width
# height", absolute on the screen.
frame_geometry() {
    local x y w h left right top bottom
    read -r x y w h <<<"$(window_geometry "$1")"
    read -r left right top bottom <<<"$(frame_extents "$1")"
    echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# Whether the window's outer frame stands at x = $2, y = $3.
frame_at() { [ "$(frame_geometry "$1" | cut -d' ' -f1,2)" = "$2 $3" ]; }

# A screenshot of the window with its frame, as a person sees it.
shoot_frame() {
    local x y w h
    read -r x y w h <<<"$(frame_geometry "$1")"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$2"
}

# Waits up to five seconds (or $1) for the program to end and sets
# EXIT_STATUS to its exit status, or to 124 when it is still running. Not for
# a subshell: only this shell can wait for the program.
wait_for_exit() {
    EXIT_STATUS=124
    if wait_until "${1:-5}" program_ended; then
        wait "$PROGRAM_PID"
        EXIT_STATUS=$?
    fi
    PROGRAM_PID=
}
program_ended() { ! kill -0 "$PROGRAM_PID" 2>/dev/null; }

# Starts the program (the path in $TRELO, with the given arguments) and waits
# up to 10 s for its splash; SPLASH is the splash window's id. A splash that
# does not come up ends the test.
start_trelo() {
    "$TRELO" "$@" &
    PROGRAM_PID=$!
    SPLASH=$(wait_for_window "$SPLASH_TITLE" 10)
    check_true "splash window titled '$SPLASH_TITLE' comes up" [ -n "$SPLASH" ] || { diagnose; exit 1; }
}

# Waits up to 10 s for the main window after the splash, then until the
# window manager has framed it and it holds the keyboard focus, so that keys
# typed next reach it. MAIN is its id, MAIN_UP the $SECONDS when it came up.
# A main window that does not come up ends the test.
wait_for_main_window() {
    MAIN=$(wait_for_window "TRELO" 10)
    MAIN_UP=$SECONDS
    check_true "main window comes up after the splash" [ -n "$MAIN" ] || { diagnose; exit 1; }
    wait_until 5 has_frame "$MAIN" || echo "note: no frame around the main window after 5 s"
    check_true "main window takes the keyboard focus" wait_until 5 has_focus "$MAIN"
}
has_frame() { [ "$(frame_extents "$1")" != "0 0 0 0" ]; }
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# The program's error box is captioned "trelo": like wait_for_window, but the
# caption's case counts too (xdotool's search ignores it). A context menu of
# the program bears the same caption while it is open.
wait_for_exact_window() {
    wait_until "$2" exact_window "$1" && exact_window "$1"
}
exact_window() {
    local id
    for id in $(xdotool search --onlyvisible --name "^${1}\$" 2>/dev/null); do
        [ "$(xdotool getwindowname "$id")" == "$1" ] && { echo "$id"; return 0; }
    done
    return 1
}
no_exact_window() { ! exact_window "$1" >/dev/null; }

# The program's open pop-up (a context menu): a visible window of its own that
# the window manager does not frame. Prints its id.
popup_window() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null); do
        xwininfo -id "$id" 2>/dev/null | grep -q "Override Redirect State: yes" && { echo "$id"; return 0; }
    done
    return 1
}

# Puts $1 on the clipboard, owned by xclip, and waits until it is there.
set_clipboard() {
    printf '%s' "$1" | xclip -display "$DISPLAY" -selection clipboard -i >/dev/null 2>&1
    wait_until 5 clipboard_holds "$1"
}
clipboard() { timeout 5 xclip -display "$DISPLAY" -selection clipboard -o 2>/dev/null; }
clipboard_holds() { [ "$(clipboard)" == "$1" ]; }

# A key pressed in the focused window. The keys reach the program in order,
# so the next key or Ctrl+C sees what this one did; only where another program
# stands between the keys and their effect (Wine's clipboard bridge) does a
# test set KEY_PAUSE, in seconds, after each key.
key() {
    xdotool key --clearmodifiers "$@"
    [ -z "${KEY_PAUSE:-}" ] || sleep "$KEY_PAUSE"
}

# Ctrl+V with $1 on the clipboard, offered by xclip for exactly one request:
# returns once the program has taken the text, so that whatever goes on the
# clipboard next cannot reach this paste. Fails when the program does not
# take it within 10 s.
paste_text() {
    local log owner taken=0
    log=$(mktemp)
    printf '%s' "$1" | xclip -display "$DISPLAY" -selection clipboard -quiet -loops 1 -i >"$log" 2>&1 &
    owner=$!
    if wait_for_line "$log" "Waiting for one selection request." 5; then
        key ctrl+v
        wait_until 10 process_ended "$owner" && taken=1
    fi
    kill "$owner" 2>/dev/null
    rm -f "$log"
    [ "$taken" -eq 1 ]
}
process_ended() { ! kill -0 "$1" 2>/dev/null; }

# What Ctrl+C in the program puts on the clipboard (the focused field's
# text, or what the program copies there); "(nothing copied)" if nothing
# within 5 s.
copied_after_ctrl_c() {
    set_clipboard "(nothing copied)"
    key ctrl+c
    wait_until 5 clipboard_changed_from "(nothing copied)"
    clipboard
}
clipboard_changed_from() { [ "$(clipboard)" != "$1" ]; }

# Another X client as the clipboard's owner: x_peer (the path in $PEER) with
# the given arguments; waits up to 5 s until it owns the clipboard. What it
# says goes to the file $PEER_OUT; the owners end with the session.
PEER_PIDS=()
start_owner() {
    [ -n "${PEER_OUT:-}" ] || PEER_OUT=$(mktemp)
    : >"$PEER_OUT"
    "$PEER" "$@" >"$PEER_OUT" &
    PEER_PIDS+=($!)
    wait_for_line "$PEER_OUT" owning 5
}

# The number of pure red pixels in a picture.
red_pixels() { convert "$1" -fill black +opaque "#FF0000" -fill white -opaque "#FF0000" -format "%[fx:round(mean*w*h)]" info:; }
# Whether the main window, shot into $1, has no red left on it: a window laid
# over it in red (x_peer's cover) and taken away again stays red where the
# program does not paint.
main_without_red() { import -window "$MAIN" "$1" && [ "$(red_pixels "$1")" = 0 ]; }

# A screenshot of the window with its frame once its drawing has settled:
# two shots in a row alike, or after 5 s the last one.
shoot_settled() {
    local previous
    previous=$(mktemp --suffix=.png)
    shoot_frame "$1" "$previous"
    wait_until 5 shot_unchanged "$1" "$previous" "$2"
    rm -f "$previous"
}
shot_unchanged() {
    shoot_frame "$1" "$3"
    if [ "$(compare -metric AE "$2" "$3" null: 2>&1)" = 0 ]; then return 0; fi
    cp "$3" "$2"
    return 1
}

# What the screen holds, for a failure report.
diagnose() {
    echo "--- windows on $DISPLAY:"
    wmctrl -lG 2>&1
    [ -n "${PROGRAM_PID:-}" ] && { kill -0 "$PROGRAM_PID" 2>/dev/null && echo "--- program running" || echo "--- program has ended"; }
}

. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
