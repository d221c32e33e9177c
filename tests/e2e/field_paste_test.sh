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
trap 'stop_x_session; rm -rf "$WORK"' EXIT

# Whether Ctrl+C copies $1 from the focused field; FIELD is what it copied.
field_holds() {
    FIELD=$(copied_after_ctrl_c)
    [ "$FIELD" == "$1" ]
}

start_trelo
wait_for_main_window
read -r mx my mw mh <<<"$(window_geometry "$MAIN")"

# The two ways into a field's own paste, with the focus in e_3.
paste_by() {
    case $1 in
        # From the start of the field: the text goes in where the cursor is.
        shift+Insert) key Home shift+Insert ;;
        menu)
            # A right click into e_3, then the menu's enabled items by
            # keyboard: "Rückgängig" (something was typed), then "Einfügen".
            xdotool mousemove $((mx + mw * 154 / 316)) $((my + mh * 66 / 114)) click 3
            check_true "the field's menu opens" wait_until 5 popup_window || return 1
            key Down Down Return
            ;;
    esac
}

for way in shift+Insert menu; do
    echo "# $way with an owner that answers: its text goes in at the cursor"
    key ctrl+a
    xdotool type --delay 20 "ab"
    check_true "x_peer owns the clipboard" start_owner slow-owner 300 "1/2" || { diagnose; exit 1; }
    paste_by "$way" || { diagnose; exit 1; }
    check_true "the owner was asked for the text" wait_for_line "$PEER_OUT" "answered UTF8_STRING" 10
    [ "$way" == menu ] && expected="ab1/2" || expected="1/2ab"
    # The answer reaches the program over a connection of its own: the text
    # is in once Ctrl+C copies it.
    wait_until 5 field_holds "$expected"
    check "e_3 after $way" "$expected" "$FIELD"

    echo "# $way with an owner that never answers"
    key ctrl+a
    xdotool type --delay 20 "ab"
    check_true "x_peer owns the clipboard and stays silent" start_owner silent-owner || { diagnose; exit 1; }
    asked=$SECONDS
    paste_by "$way" || { diagnose; exit 1; }
    check_true "the program asks the silent owner ($way)" wait_for_line "$PEER_OUT" "left unanswered" 5
    # A window laid over the main window and taken away again: a window that
    # does not paint keeps the red.
    "$PEER" cover "$mx" "$my" "$mw" "$mh" 300
    wait_until 2 main_without_red "$WORK/waiting.png"
    check "red pixels left on the main window while it waits ($way)" "0" "$(red_pixels "$WORK/waiting.png")"
    check_true "the program was still waiting for the owner ($way)" [ -z "$(exact_window trelo)" ]
    box=$(wait_for_exact_window trelo 15)
    check_true "the error box comes up ($way)" [ -n "$box" ] || { diagnose; exit 1; }
    waited=$((SECONDS - asked))
    check_true "after the owner's five seconds, not three times that (${waited}s)" [ "$waited" -le 8 ]
    # Framed and in front, and drawn: where the window manager put it.
    wait_until 5 has_frame "$box"
    wait_until 5 is_active "$box"
    shoot_settled "$box" "$SHOTS/field-paste-error.png"
    read -r _ fy _ fh <<<"$(frame_geometry "$MAIN")"
    read -r bx by bw bh <<<"$(frame_geometry "$box")"
    check_true "the box is centred on the main window from top to bottom ($by + $bh/2 against $fy + $fh/2)" \
        [ $(( (2 * by + bh) - (2 * fy + fh) )) -ge -3 -a $(( (2 * by + bh) - (2 * fy + fh) )) -le 3 ]
    check_true "the box is on the screen, its title bar included ($bx, $by)" [ "$bx" -ge 0 -a "$by" -ge 0 ]
    check "the box is the active window" "$box" "$(xdotool getactivewindow 2>/dev/null)"
    key Return
    check_true "no error box after OK" wait_until 5 no_exact_window trelo
    wait_until 5 has_focus "$MAIN"
    check "e_3 keeps its text after the failed $way" "ab" "$(copied_after_ctrl_c)"
done

wmctrl -i -c "$MAIN"
wait_for_exit
check "exit status after closing" "0" "$EXIT_STATUS"
[ "$FAILURES" -eq 0 ] || { diagnose; echo "$FAILURES check(s) failed"; exit 1; }
