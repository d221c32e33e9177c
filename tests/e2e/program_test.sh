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
"$TRELO" &
PROGRAM_PID=$!
splash=$(wait_for_window "TRELO  1.6" 10)
check_true "splash window titled 'TRELO  1.6' comes up" [ -n "$splash" ] || { diagnose; exit 1; }
splash_up=$SECONDS
read -r _ _ sw sh <<<"$(window_geometry "$splash")"
check "splash client area" "569 417" "$sw $sh"
check "no main window while the splash is up" "" "$(xdotool search --onlyvisible --name '^TRELO$' 2>/dev/null)"
sleep 0.5
shoot_frame "$splash" "$SHOTS/splash.png"

echo "# the main window's shortcuts are live during the splash"
set_clipboard "1/2/3"
xdotool key --clearmodifiers ctrl+v

main=$(wait_for_window "TRELO" 10)
check_true "main window comes up after the splash" [ -n "$main" ] || { diagnose; exit 1; }
shown_for=$((SECONDS - splash_up))
check_true "splash stayed about three seconds (${shown_for}s)" [ "$shown_for" -ge 2 -a "$shown_for" -le 5 ]
check "splash is gone" "" "$(xdotool search --onlyvisible --name '^TRELO  1.6$' 2>/dev/null)"
check "main window's outer frame at the top left" "1 2" "$(frame_geometry "$main" | cut -d' ' -f1,2)"
check_true "main window stays on top" sh -c "xprop -id $main _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE"
sleep 0.3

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
set_clipboard "1/515"
key ctrl+v
check "e_2 after Ctrl+V" "1/515" "$(copied_after_ctrl_c)"
key shift+Tab
check "e_3 after Ctrl+V" "1/2/3" "$(copied_after_ctrl_c)"
shoot_frame "$main" "$SHOTS/main.png"
set_clipboard "<b>A&B<b>"
key ctrl+v
check "refused paste marks e_3" "ungültig" "$(copied_after_ctrl_c)"
sleep 0.3
shoot_frame "$main" "$SHOTS/main-refused.png"

echo "# closing the main window ends the program with 0"
wmctrl -i -c "$main"
wait_for_exit
check "exit status after closing" "0" "$EXIT_STATUS"

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES check(s) failed"; exit 1; }
echo "screenshots in $SHOTS"
