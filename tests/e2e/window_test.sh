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

# Centred by its outer size: truncated halves, so within a pixel.
splash_centred() {
    local x y w h
    read -r x y w h <<<"$(frame_geometry "$SPLASH")"
    [ $(( 2 * x + w - SCREEN_W )) -ge -1 -a $(( 2 * x + w - SCREEN_W )) -le 1 \
      -a $(( 2 * y + h - SCREEN_H )) -ge -1 -a $(( 2 * y + h - SCREEN_H )) -le 1 ]
}

# Designed sizes grow with the resolution; the text-height rule may round them
# a little differently, within a tenth.
within_a_tenth() {
    local actual=$1 designed=$2
    awk -v a="$actual" -v d="$designed" -v dpi="$DPI" 'BEGIN { e = d * dpi / 96; exit !(a >= e / 1.1 && a <= e * 1.1) }'
}

start_trelo
# The program centres the splash by its outer size, which it knows once the
# window manager has framed it.
wait_until 5 has_frame "$SPLASH" && wait_until 5 splash_centred
read -r fx fy fw fh <<<"$(frame_geometry "$SPLASH")"
read -r _ _ sw sh <<<"$(window_geometry "$SPLASH")"
check_true "splash has a frame ($(frame_extents "$SPLASH"))" [ "$fw" -gt "$sw" -a "$fh" -gt "$sh" ]
check_true "splash client area ${sw}x$sh is 569x417 scaled" within_a_tenth "$sw" 569
check_true "splash client area ${sw}x$sh is 569x417 scaled" within_a_tenth "$sh" 417
check_true "splash frame ($fx,$fy ${fw}x$fh) centred on the screen" splash_centred
shoot_settled "$SPLASH" "$SHOTS/splash-$WM-$DPI.png"

wait_for_main_window
wait_until 5 frame_at "$MAIN" 1 2
read -r _ _ top _ <<<"$(frame_extents "$MAIN")"
read -r fx fy _ _ <<<"$(frame_geometry "$MAIN")"
read -r cx cy cw ch <<<"$(window_geometry "$MAIN")"
check_true "main window has a title bar ($top pixels)" [ "$top" -gt 0 ]
check "main window's outer frame at the top left" "1 2" "$fx $fy"
check_true "title bar fully on screen (client area at $cx,$cy)" [ "$fy" -ge 0 -a "$cy" -ge "$top" ]
check_true "client area ${cw}x$ch is 316x114 scaled" within_a_tenth "$cw" 316
check_true "client area ${cw}x$ch is 316x114 scaled" within_a_tenth "$ch" 114
check_true "main window stays on top" wait_until 5 sh -c "xprop -id $MAIN _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE"
shoot_settled "$MAIN" "$SHOTS/main-$WM-$DPI.png"

wmctrl -i -c "$MAIN"
wait_for_exit
check "exit status after closing" "0" "$EXIT_STATUS"

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES check(s) failed"; exit 1; }
echo "screenshots in $SHOTS"
