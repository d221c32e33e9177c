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
# Whether the bit $2 is set in $1 (a number as xprop writes it).
has_bit() { [ $(( $1 & $2 )) -ne 0 ]; }
FUNCTIONS_FLAG=1 DECORATIONS_FLAG=2
FUNC_MINIMIZE=8 FUNC_MAXIMIZE=16 FUNC_CLOSE=32
DECOR_MENU=16 DECOR_MINIMIZE=32 DECOR_MAXIMIZE=64

"$TRELO" &
PROGRAM_PID=$!
splash=$(wait_for_window "TRELO  1.6" 10)
check_true "splash comes up" [ -n "$splash" ] || { diagnose; exit 1; }
read -r flags functions decorations <<<"$(motif_hints "$splash")"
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
sleep 0.3
shoot_frame "$splash" "$SHOTS/hints-$3-splash.png"
if [ "$3" == xfwm4 ]; then
    actions=$(allowed_actions "$splash")
    for action in MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE; do
        check_true "xfwm4 allows the splash no $action" eval '! grep -q "_NET_WM_ACTION_$action\b" <<<"$actions"'
    done
fi

main=$(wait_for_window "TRELO" 10)
check_true "main window comes up" [ -n "$main" ] || { diagnose; exit 1; }
read -r flags functions decorations <<<"$(motif_hints "$main")"
echo "main window: _MOTIF_WM_HINTS flags $flags, functions $functions, decorations $decorations"
check_true "the main window's hints name its functions" has_bit "$flags" $FUNCTIONS_FLAG
check_true "and its decorations" has_bit "$flags" $DECORATIONS_FLAG
check_true "the main window can be minimised" has_bit "$functions" $FUNC_MINIMIZE
check_true "the main window can be closed" has_bit "$functions" $FUNC_CLOSE
check_true "the main window cannot be maximised" eval '! has_bit "$functions" $FUNC_MAXIMIZE'
check_true "the main window has a system menu" has_bit "$decorations" $DECOR_MENU
check_true "the main window has a minimise button" has_bit "$decorations" $DECOR_MINIMIZE
check_true "the main window has no maximise button" eval '! has_bit "$decorations" $DECOR_MAXIMIZE'
sleep 0.3
shoot_frame "$main" "$SHOTS/hints-$3-main.png"
if [ "$3" == xfwm4 ]; then
    actions=$(allowed_actions "$main")
    check_true "xfwm4 allows the main window to minimise" grep -q "_NET_WM_ACTION_MINIMIZE" <<<"$actions"
    check_true "xfwm4 allows the main window to resize" grep -q "_NET_WM_ACTION_RESIZE" <<<"$actions"
    for action in MAXIMIZE_HORZ MAXIMIZE_VERT; do
        check_true "xfwm4 allows the main window no $action" eval '! grep -q "_NET_WM_ACTION_$action\b" <<<"$actions"'
    done
fi

wmctrl -i -c "$main"
wait_for_exit
check "exit status after closing" "0" "$EXIT_STATUS"
[ "$FAILURES" -eq 0 ] || { diagnose; echo "$FAILURES check(s) failed"; exit 1; }
