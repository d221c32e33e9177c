#!/usr/bin/env bash
# End to end: which buttons each window asks its frame for, through the
# Motif hints that window managers read: the splash a caption bar without
# buttons, the main window minimise and close but no maximise. Xfwm4 follows
# them, as its allowed actions show; openbox keeps its own buttons whatever a
# window asks, so there only the hints themselves are checked.
#   window_hints_test.sh <path to trelo> <folder for screenshots> <openbox|xfwm4>
set -u
TRELO=$1
SHOTS=$2
mkdir -p "$SHOTS"
. "$(dirname "$0")/x_session.sh"
start_x_session 1280 800 "$3"

# _MOTIF_WM_HINTS: flags, functions, decorations, as three numbers.
motif_hints() { xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.* = //p' | tr -d ',' | awk '{print $1, $2, $3}'; }
allowed_actions() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | sed -n 's/.* = //p'; }
# The window manager names the actions it allows once it has taken the window
# on; until then the property is missing.
has_allowed_actions() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -q '^_NET_WM_ALLOWED_ACTIONS(ATOM)'; }
# Whether the bit $2 is set in $1 (a number as xprop writes it).
has_bit() { [ $(( $1 & $2 )) -ne 0 ]; }
FUNCTIONS_FLAG=1 DECORATIONS_FLAG=2
FUNC_MINIMIZE=8 FUNC_MAXIMIZE=16 FUNC_CLOSE=32
DECOR_MENU=16 DECOR_MINIMIZE=32 DECOR_MAXIMIZE=64

start_trelo
read -r flags functions decorations <<<"$(motif_hints "$SPLASH")"
echo "splash: _MOTIF_WM_HINTS flags $flags, functions $functions, decorations $decorations"
check_true "the splash's hints restrict its functions" has_bit "$flags" $FUNCTIONS_FLAG
for bit in FUNC_MINIMIZE FUNC_MAXIMIZE FUNC_CLOSE; do
    check_true "the splash asks for no $bit" eval '! has_bit "$functions" ${!bit}'
done
if has_bit "$flags" $DECORATIONS_FLAG; then
    for bit in DECOR_MENU DECOR_MINIMIZE DECOR_MAXIMIZE; do
        check_true "the splash asks for no $bit" eval '! has_bit "$decorations" ${!bit}'
    done
fi
if [ "$3" == xfwm4 ]; then
    check_true "xfwm4 names what it allows the splash" wait_until 5 has_allowed_actions "$SPLASH"
    actions=$(allowed_actions "$SPLASH")
    for action in MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE; do
        check_true "xfwm4 allows the splash no $action" eval '! grep -q "_NET_WM_ACTION_$action\b" <<<"$actions"'
    done
fi
wait_until 5 has_frame "$SPLASH"
shoot_settled "$SPLASH" "$SHOTS/hints-$3-splash.png"

wait_for_main_window
read -r flags functions decorations <<<"$(motif_hints "$MAIN")"
echo "main window: _MOTIF_WM_HINTS flags $flags, functions $functions, decorations $decorations"
check_true "the main window's hints name its functions" has_bit "$flags" $FUNCTIONS_FLAG
check_true "and its decorations" has_bit "$flags" $DECORATIONS_FLAG
check_true "the main window can be minimised" has_bit "$functions" $FUNC_MINIMIZE
check_true "the main window can be closed" has_bit "$functions" $FUNC_CLOSE
check_true "the main window cannot be maximised" eval '! has_bit "$functions" $FUNC_MAXIMIZE'
check_true "the main window has a system menu" has_bit "$decorations" $DECOR_MENU
check_true "the main window has a minimise button" has_bit "$decorations" $DECOR_MINIMIZE
check_true "the main window has no maximise button" eval '! has_bit "$decorations" $DECOR_MAXIMIZE'
shoot_settled "$MAIN" "$SHOTS/hints-$3-main.png"
if [ "$3" == xfwm4 ]; then
    check_true "xfwm4 names what it allows the main window" wait_until 5 has_allowed_actions "$MAIN"
    actions=$(allowed_actions "$MAIN")
    check_true "xfwm4 allows the main window to minimise" grep -q "_NET_WM_ACTION_MINIMIZE" <<<"$actions"
    check_true "xfwm4 allows the main window to resize" grep -q "_NET_WM_ACTION_RESIZE" <<<"$actions"
    for action in MAXIMIZE_HORZ MAXIMIZE_VERT; do
        check_true "xfwm4 allows the main window no $action" eval '! grep -q "_NET_WM_ACTION_$action\b" <<<"$actions"'
    done
fi

wmctrl -i -c "$MAIN"
wait_for_exit
check "exit status after closing" "0" "$EXIT_STATUS"
[ "$FAILURES" -eq 0 ] || { diagnose; echo "$FAILURES check(s) failed"; exit 1; }
