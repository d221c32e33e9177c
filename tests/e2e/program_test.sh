#!/usr/bin/env bash
# End to end: the built program in a real X server, typed at by xdotool, with
# xclip as another program on the clipboard.
#   program_test.sh <path to trelo> <folder for screenshots>
set -u
TRELO=$1
SHOTS=$2
mkdir -p "$SHOTS"
. "$(dirname "$0")/x_session.sh"
start_x_session 1280 800

echo "# start-up: the splash first, then the main window"
start_trelo
splash_up=$SECONDS
read -r _ _ sw sh <<<"$(window_geometry "$SPLASH")"
check "splash client area" "569 417" "$sw $sh"
check "no main window while the splash is up" "" "$(xdotool search --onlyvisible --name '^TRELO$' 2>/dev/null)"
shoot_settled "$SPLASH" "$SHOTS/splash.png"

echo "# the main window's shortcuts are live during the splash"
check_true "the program takes a paste during the splash" paste_text "1/2/3"

wait_for_main_window
shown_for=$((MAIN_UP - splash_up))
check_true "splash stayed about three seconds (${shown_for}s)" [ "$shown_for" -ge 2 -a "$shown_for" -le 5 ]
check "splash is gone" "" "$(xdotool search --onlyvisible --name "^$SPLASH_TITLE\$" 2>/dev/null)"
wait_until 5 frame_at "$MAIN" 1 2
check "main window's outer frame at the top left" "1 2" "$(frame_geometry "$MAIN" | cut -d' ' -f1,2)"
check_true "main window stays on top" wait_until 5 sh -c "xprop -id $MAIN _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE"

echo "# the paste during the splash filled the fields; focus is in e_3"
check "e_3 holds the pasted address" "1/2/3" "$(copied_after_ctrl_c)"

echo "# typing and leaving a field"
key ctrl+a
xdotool type --delay 20 "0/7/255"
key Tab
check "e_2 after leaving e_3" "0/2047" "$(copied_after_ctrl_c)"
key Tab
check "e_hex after leaving e_2" "07FF" "$(copied_after_ctrl_c)"

echo "# a step with +"
key Tab Tab
key space
key shift+Tab shift+Tab
check "e_hex after +" "0800" "$(copied_after_ctrl_c)"
key shift+Tab
check "e_2 after +" "1/0" "$(copied_after_ctrl_c)"

echo "# Ctrl+V from another program evaluates, inserts nothing"
check_true "the program takes the pasted 1/515" paste_text "1/515"
check "e_2 after Ctrl+V" "1/515" "$(copied_after_ctrl_c)"
key shift+Tab
check "e_3 after Ctrl+V" "1/2/3" "$(copied_after_ctrl_c)"
shoot_settled "$MAIN" "$SHOTS/main.png"
check_true "the program takes the pasted <b>A&B<b>" paste_text "<b>A&B<b>"
check "refused paste marks e_3" "ungültig" "$(copied_after_ctrl_c)"
shoot_settled "$MAIN" "$SHOTS/main-refused.png"

echo "# closing the main window ends the program with 0"
wmctrl -i -c "$MAIN"
wait_for_exit
check "exit status after closing" "0" "$EXIT_STATUS"

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES check(s) failed"; exit 1; }
echo "screenshots in $SHOTS"
