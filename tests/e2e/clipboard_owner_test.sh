#!/usr/bin/env bash
# End to end: Ctrl+V with another program owning the clipboard that answers
# late, never, or hands a large text over in pieces; and Alt with a letter,
# which must not type into a field, while AltGr still does.
#   clipboard_owner_test.sh <path to trelo> <path to x_peer> <folder for screenshots>
set -u
TRELO=$1
PEER=$2
SHOTS=$3
mkdir -p "$SHOTS"
. "$(dirname "$0")/x_session.sh"
start_x_session 1280 800
WORK=$(mktemp -d)
trap 'stop_x_session; rm -rf "$WORK"' EXIT

start_trelo
wait_for_main_window

echo "# Alt with a letter types nothing into a field"
xdotool type --delay 20 "1/2/3"
key ctrl+a
key alt+b
key alt+shift+x
check "e_3 after Alt+B and Alt+Shift+X on its selected text" "1/2/3" "$(copied_after_ctrl_c)"
# AltGr is no Alt: on a German keyboard AltGr+Q types "@".
# The program reads the keyboard's layout when it learns of a change, so
# the German layout stays until the key has been acted on.
setxkbmap -layout de
key ctrl+a
key ISO_Level3_Shift+q
copied=$(copied_after_ctrl_c)
setxkbmap -layout us
check "e_3 after AltGr+Q on a German keyboard" "@" "$copied"

echo "# an owner that answers late is waited for"
check_true "x_peer owns the clipboard" start_owner slow-owner 1500 "1/2" || { diagnose; exit 1; }
key ctrl+v
check_true "the owner was asked for the text" wait_for_line "$PEER_OUT" "answered UTF8_STRING" 10
check "e_3 after pasting from the late owner" "1/0/2" "$(copied_after_ctrl_c)"

echo "# an owner that never answers: the window paints while it waits, then the error box"
key ctrl+a
xdotool type --delay 20 "7ff"
check_true "x_peer owns the clipboard and stays silent" start_owner silent-owner || { diagnose; exit 1; }
key ctrl+v
check_true "the program asks the silent owner" wait_for_line "$PEER_OUT" "left unanswered" 5
# A window laid over the main window and taken away again: a window that
# does not paint keeps the red.
read -r cx cy cw ch <<<"$(window_geometry "$MAIN")"
"$PEER" cover "$cx" "$cy" "$cw" "$ch" 300
wait_until 2 main_without_red "$WORK/waiting.png"
check "red pixels left on the main window while it waits" "0" "$(red_pixels "$WORK/waiting.png")"
check_true "the program was still waiting for the owner" [ -z "$(exact_window trelo)" ]
box=$(wait_for_exact_window "trelo" 15)
check_true "error box captioned with the program's title comes up" [ -n "$box" ] || { diagnose; exit 1; }
check_true "the program still runs" kill -0 "$PROGRAM_PID"
# Its words are checked by the window tests and in the screenshot; here the
# box must be the one error box, of the program, in front.
wait_until 5 is_active "$box"
check "the box is the active window" "$box" "$(xdotool getactivewindow 2>/dev/null)"
shoot_settled "$box" "$SHOTS/clipboard-error.png"
key Return
check_true "no error box after OK" wait_until 5 no_exact_window trelo
check "e_3 keeps the text typed before the failed paste" "7ff" "$(copied_after_ctrl_c)"

echo "# a large text comes in pieces"
# xclip hands a text of more than about a megabyte over in pieces.
(
    printf '%*s1/2' 1100000 '' | xclip -display "$DISPLAY" -selection clipboard -quiet -loops 1 -i >"$WORK/xclip.out" 2>&1
    echo "served" >>"$WORK/xclip.out"
) &
PEER_PIDS+=($!)
# It says so once it owns the clipboard.
check_true "xclip owns the clipboard" wait_for_line "$WORK/xclip.out" "Waiting for one selection request." 10
key ctrl+v
check_true "xclip handed the whole text over" wait_for_line "$WORK/xclip.out" "served" 20
# Showing a text this long keeps the window busy for seconds; the copy comes
# when it is done.
set_clipboard "(nothing copied)"
key ctrl+c
wait_until 60 clipboard_changed_from "(nothing copied)"
copied=$(clipboard)
check_true "e_3 after the paste is the 3-level text of 1/2 behind 1,100,000 blanks (${#copied} characters)" \
    [ "$copied" == "$(printf '%*s1/0/2' 1100000 '')" ]

wmctrl -i -c "$MAIN"
wait_for_exit
check "exit status after closing" "0" "$EXIT_STATUS"

[ "$FAILURES" -eq 0 ] || { diagnose; echo "$FAILURES check(s) failed"; exit 1; }
