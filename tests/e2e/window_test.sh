#!/usr/bin/env bash
# End to end: the windows as a person sees them under a real X11 window
# manager at a given resolution: the main window's outer frame at the top left
# with its title bar on screen, above other windows, at its designed size; the
# splash centred by its outer size.
#   window_test.sh <path to trelo> <folder for screenshots> <openbox|xfwm4> <dpi>
set -u
TRELO=$1
SHOTS=$2
WM=$3
DPI=$4
mkdir -p "$SHOTS"
. "$(dirname "$0")/x_session.sh"
SCREEN_W=1280
SCREEN_H=800
start_x_session $SCREEN_W $SCREEN_H "$WM" "$DPI"
echo "# $WM at $DPI dpi"

# Designed sizes grow with the resolution; the text-height rule may round them
# a little differently, within a tenth.
within_a_tenth() {
    local actual=$1 designed=$2
    awk -v a="$actual" -v d="$designed" -v dpi="$DPI" 'BEGIN { e = d * dpi / 96; exit !(a >= e / 1.1 && a <= e * 1.1) }'
}

"$TRELO" &
PROGRAM_PID=$!
splash=$(wait_for_window "TRELO  1.6" 10)
check_true "splash comes up" [ -n "$splash" ] || { diagnose; exit 1; }
sleep 0.3
read -r fx fy fw fh <<<"$(frame_geometry "$splash")"
read -r _ _ sw sh <<<"$(window_geometry "$splash")"
check_true "splash has a frame ($(frame_extents "$splash"))" [ "$fw" -gt "$sw" -a "$fh" -gt "$sh" ]
check_true "splash client area ${sw}x$sh is 569x417 scaled" within_a_tenth "$sw" 569
check_true "splash client area ${sw}x$sh is 569x417 scaled" within_a_tenth "$sh" 417
# Centred by its outer size: truncated halves, so within a pixel.
check_true "splash frame ($fx,$fy ${fw}x$fh) centred on the screen" \
    [ $(( 2 * fx + fw - SCREEN_W )) -ge -1 -a $(( 2 * fx + fw - SCREEN_W )) -le 1 \
      -a $(( 2 * fy + fh - SCREEN_H )) -ge -1 -a $(( 2 * fy + fh - SCREEN_H )) -le 1 ]
shoot_frame "$splash" "$SHOTS/splash-$WM-$DPI.png"

main=$(wait_for_window "TRELO" 10)
check_true "main window comes up" [ -n "$main" ] || { diagnose; exit 1; }
sleep 0.3
read -r _ _ top _ <<<"$(frame_extents "$main")"
read -r fx fy _ _ <<<"$(frame_geometry "$main")"
read -r cx cy cw ch <<<"$(window_geometry "$main")"
check_true "main window has a title bar ($top pixels)" [ "$top" -gt 0 ]
check "main window's outer frame at the top left" "1 2" "$fx $fy"
check_true "title bar fully on screen (client area at $cx,$cy)" [ "$fy" -ge 0 -a "$cy" -ge "$top" ]
check_true "client area ${cw}x$ch is 316x114 scaled" within_a_tenth "$cw" 316
check_true "client area ${cw}x$ch is 316x114 scaled" within_a_tenth "$ch" 114
check_true "main window stays on top" sh -c "xprop -id $main _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE"
shoot_frame "$main" "$SHOTS/main-$WM-$DPI.png"

wmctrl -i -c "$main"
wait_for_exit
check "exit status after closing" "0" "$EXIT_STATUS"

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES check(s) failed"; exit 1; }
echo "screenshots in $SHOTS"
