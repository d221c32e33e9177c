#!/usr/bin/env bash
# End to end on a Wayland desktop: the program under mutter, GNOME's
# compositor, run headless with Xwayland, in a session that announces itself as
# Wayland and has Qt's Wayland backend installed, where a Qt program would
# otherwise open as a native Wayland window. It opens on the X side instead,
# where it can ask for its place and to stay above: its frame at the top left,
# above a maximised window that was activated after it.
#   wayland_test.sh <path to trelo> <folder for screenshots>
set -u
TRELO=$1
SHOTS=$2
mkdir -p "$SHOTS"
. "$(dirname "$0")/x_session.sh"

for tool in mutter Xwayland dbus-daemon xmessage; do
    command -v "$tool" >/dev/null || { echo "FAIL  $tool is not installed (scripts/setup.sh installs it)"; exit 1; }
done

RUNTIME=$(mktemp -d)
COMPOSITOR_LOG=$RUNTIME/mutter.log
is_active() { [ "$(xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*')" = "$(printf '0x%x' "$1")" ]; }
stop_compositor() {
    [ -n "${PEER_PID:-}" ] && kill "$PEER_PID" 2>/dev/null
    [ -n "${PROGRAM_PID:-}" ] && kill "$PROGRAM_PID" 2>/dev/null
    [ -n "${MUTTER_PID:-}" ] && kill "$MUTTER_PID" 2>/dev/null
    wait 2>/dev/null
    [ -n "${BUS_PID:-}" ] && kill "$BUS_PID" 2>/dev/null
    rm -rf "$RUNTIME"
}
trap stop_compositor EXIT

# A private runtime folder and session bus, as a desktop session has them.
export XDG_RUNTIME_DIR=$RUNTIME
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || { echo "FAIL  no D-Bus session"; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=${bus%%$'\n'*}
BUS_PID=${bus##*$'\n'}
mutter --headless --wayland --virtual-monitor 1280x800 >"$COMPOSITOR_LOG" 2>&1 &
MUTTER_PID=$!
wait_until 20 grep -q "Using public X11 display" "$COMPOSITOR_LOG"
if ! grep -q "Using public X11 display" "$COMPOSITOR_LOG"; then
    echo "SKIP: mutter could not run here as a Wayland compositor with Xwayland; its log:"
    sed 's/^/    /' "$COMPOSITOR_LOG"
    exit 77
fi
DISPLAY=$(grep -o "Using public X11 display :[0-9]*" "$COMPOSITOR_LOG" | grep -o ":[0-9]*")
WAYLAND_DISPLAY=$(grep -o "Wayland display name '[^']*'" "$COMPOSITOR_LOG" | cut -d"'" -f2)
wait_until 10 compgen -G "$RUNTIME/.mutter-Xwaylandauth.*"
XAUTHORITY=$(compgen -G "$RUNTIME/.mutter-Xwaylandauth.*" | head -n 1)
export DISPLAY WAYLAND_DISPLAY XAUTHORITY XDG_SESSION_TYPE=wayland
unset QT_QPA_PLATFORM
wait_until 10 wmctrl -m
echo "# mutter on Wayland display $WAYLAND_DISPLAY with Xwayland on $DISPLAY"

start_trelo
wait_for_main_window
# mutter keeps a title bar clear of the screen's top edge, so the frame may
# stand at y = 0 instead of 2.
frame_at_top_left() {
    local x y
    read -r x y _ _ <<<"$(frame_geometry "$MAIN")"
    [ "$x" -eq 1 -a "$y" -ge 0 -a "$y" -le 2 ]
}
wait_until 5 frame_at_top_left
read -r fx fy _ _ <<<"$(frame_geometry "$MAIN")"
read -r _ _ top _ <<<"$(frame_extents "$MAIN")"
check_true "main window's frame at the top left ($fx,$fy)" frame_at_top_left
check_true "main window has its title bar on screen ($top pixels)" [ "$top" -gt 0 ]
check_true "main window asks to stay on top" wait_until 5 sh -c "xprop -id $MAIN _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE"

echo "# a maximised window activated after it stays below"
xmessage -title trelo-peer "another program" 2>/dev/null &
PEER_PID=$!
peer=$(wait_for_window "trelo-peer" 10)
check_true "the other window comes up" [ -n "$peer" ] || { diagnose; exit 1; }
wmctrl -i -r "$peer" -b add,maximized_vert,maximized_horz
wmctrl -i -a "$peer"
wait_until 5 sh -c "xprop -id $peer _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ" && wait_until 5 is_active "$peer"
topmost=$(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' | tail -n 1)
check "the other window is active" "$(printf '0x%x' "$peer")" "$(xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*')"
check "the main window is the topmost" "$(printf '0x%x' "$MAIN")" "$topmost"
import -window "$MAIN" "$SHOTS/main-mutter-xwayland.png"

wmctrl -i -c "$MAIN"
wait_for_exit
check "exit status after closing" "0" "$EXIT_STATUS"

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES check(s) failed"; exit 1; }
