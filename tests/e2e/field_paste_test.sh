#!/usr/bin/env bash
# End to end: a field's own paste, Shift+Insert and its context menu's
# "Einfügen", with another program owning the clipboard. It inserts the
# owner's text at the cursor; an owner that never answers gets the same
# treatment as Ctrl+V: the window paints while it waits, and after the wait
# the error box, centred on the main window, says so.
#   field_paste_test.sh <path to trelo> <path to x_peer> <folder for screenshots>
set -u
TRELO=$1
PEER=$2
SHOTS=$3
mkdir -p "$SHOTS"
. "$(dirname "$0")/x_session.sh"
start_x_session 1280 800
WORK=$(mktemp -d)
PEER_PIDS=()
finish() {
    local pid
    for pid in "${PEER_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    stop_x_session
    rm -rf "$WORK"
}
trap finish EXIT

# Waits up to $3 seconds for the line $2 in the file $1.
wait_for_line() {
    local deadline=$((SECONDS + $3))
    while [ $SECONDS -le $deadline ]; do
        grep -qx "$2" "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}
# Starts x_peer with the given arguments as the clipboard's owner.
start_owner() {
    : >"$WORK/peer.out"
    "$PEER" "$@" >"$WORK/peer.out" &
    PEER_PIDS+=($!)
    wait_for_line "$WORK/peer.out" owning 5
}
# The error box: titled "trelo" exactly (xdotool's search ignores case).
wait_for_error_box() {
    local deadline=$((SECONDS + $1)) id
    while [ $SECONDS -le $deadline ]; do
        for id in $(xdotool search --onlyvisible --name '^trelo$' 2>/dev/null); do
            [ "$(xdotool getwindowname "$id")" == trelo ] && { echo "$id"; return 0; }
        done
        sleep 0.05
    done
    return 1
}
red_pixels() { convert "$1" -fill black +opaque "#FF0000" -fill white -opaque "#FF0000" -format "%[fx:round(mean*w*h)]" info:; }

"$TRELO" &
PROGRAM_PID=$!
main=$(wait_for_window "TRELO" 15)
check_true "main window comes up" [ -n "$main" ] || { diagnose; exit 1; }
sleep 0.3
read -r mx my mw mh <<<"$(window_geometry "$main")"

# The two ways into a field's own paste, with the focus in e_3.
paste_by() {
    case $1 in
        # From the start of the field: the text goes in where the cursor is.
        shift+Insert) key Home shift+Insert ;;
        menu)
            # A right click into e_3, then the menu's enabled items by
            # keyboard: "Rückgängig" (something was typed), then "Einfügen".
            xdotool mousemove $((mx + mw * 154 / 316)) $((my + mh * 66 / 114)) click 3
            sleep 0.5
            key Down Down Return
            ;;
    esac
}

for way in shift+Insert menu; do
    echo "# $way with an owner that answers: its text goes in at the cursor"
    key ctrl+a
    xdotool type --delay 20 "ab"
    check_true "x_peer owns the clipboard" start_owner slow-owner 300 "1/2" || { diagnose; exit 1; }
    paste_by "$way"
    check_true "the owner was asked for the text" wait_for_line "$WORK/peer.out" "answered UTF8_STRING" 10
    sleep 0.3
    [ "$way" == menu ] && expected="ab1/2" || expected="1/2ab"
    check "e_3 after $way" "$expected" "$(copied_after_ctrl_c)"

    echo "# $way with an owner that never answers"
    key ctrl+a
    xdotool type --delay 20 "ab"
    check_true "x_peer owns the clipboard and stays silent" start_owner silent-owner || { diagnose; exit 1; }
    asked=$SECONDS
    paste_by "$way"
    sleep 1
    # A window laid over the main window and taken away again: a window that
    # does not paint keeps the red.
    "$PEER" cover "$mx" "$my" "$mw" "$mh" 300
    sleep 0.6
    import -window "$main" "$WORK/waiting.png"
    check "red pixels left on the main window while it waits ($way)" "0" "$(red_pixels "$WORK/waiting.png")"
    box=$(wait_for_error_box 15)
    check_true "the error box comes up ($way)" [ -n "$box" ] || { diagnose; exit 1; }
    waited=$((SECONDS - asked))
    check_true "after the owner's five seconds, not three times that (${waited}s)" [ "$waited" -le 8 ]
    sleep 0.3
    read -r _ fy _ fh <<<"$(frame_geometry "$main")"
    read -r bx by bw bh <<<"$(frame_geometry "$box")"
    check_true "the box is centred on the main window from top to bottom ($by + $bh/2 against $fy + $fh/2)" \
        [ $(( (2 * by + bh) - (2 * fy + fh) )) -ge -3 -a $(( (2 * by + bh) - (2 * fy + fh) )) -le 3 ]
    check_true "the box is on the screen, its title bar included ($bx, $by)" [ "$bx" -ge 0 -a "$by" -ge 0 ]
    shoot_frame "$box" "$SHOTS/field-paste-error.png"
    check "the box is the active window" "$box" "$(xdotool getactivewindow 2>/dev/null)"
    key Return
    check "no error box after OK" "" "$(wait_for_error_box 0)"
    check "e_3 keeps its text after the failed $way" "ab" "$(copied_after_ctrl_c)"
done

wmctrl -i -c "$main"
wait_for_exit
check "exit status after closing" "0" "$EXIT_STATUS"
[ "$FAILURES" -eq 0 ] || { diagnose; echo "$FAILURES check(s) failed"; exit 1; }
