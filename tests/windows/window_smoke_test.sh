#!/usr/bin/env bash
# trelo.exe as the zip delivers it, under Wine on a private X server: its
# version record, the splash with its picture, the main window, one paste
# and one copy through the X clipboard, and a clean end.
#   window_smoke_test.sh ZIP|FOLDER VERSION_RECORD.EXE SCREENSHOT-FOLDER
# TRELO_VERSION names the version that the program must show.
set -u
ZIP=$1
VERSION_RECORD=$2
SHOTS=$3
mkdir -p "$SHOTS"
. "$(dirname "$0")/../e2e/x_session.sh"
. "$(dirname "$0")/version_record.sh"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8

# A Wine prefix of its own: Wine's desktop process, which carries the
# clipboard between Windows and X, belongs to the X server it started with.
UNPACKED=$(mktemp -d)
export WINEPREFIX=$UNPACKED/wine
cleanup() { wineserver -k 2>/dev/null; stop_x_session; rm -rf "$UNPACKED"; }
trap cleanup EXIT
if [ -d "$ZIP" ]; then
    # An installed folder, such as Program Files\TRELO after the installer.
    PROGRAM=$ZIP/trelo.exe
else
    unzip -q "$ZIP" -d "$UNPACKED" || { echo "FAIL  $ZIP does not unpack"; exit 1; }
    PROGRAM=$(find "$UNPACKED" -name trelo.exe | head -n 1)
fi
[ -f "$PROGRAM" ] || { echo "FAIL  no trelo.exe in $ZIP"; exit 1; }

# A program under Wine takes longer to act on a key.
KEY_PAUSE=0.3

start_x_session 1280 800
trap cleanup EXIT  # start_x_session sets its own

echo "# the version record as Windows reads it"
check "version record" "$(expected_version_record "$TRELO_VERSION")" \
    "$(wine "$VERSION_RECORD" "$(winepath -w "$PROGRAM" 2>/dev/null)" | tr -d '\r')"

echo "# start-up: the splash with its picture, then the main window"
(cd "$(dirname "$PROGRAM")" && exec wine ./trelo.exe) &
PROGRAM_PID=$!
splash=$(wait_for_window "$SPLASH_TITLE" 60)
check_true "splash window titled '$SPLASH_TITLE' comes up" [ -n "$splash" ] || { diagnose; exit 1; }
read -r sx sy sw sh <<<"$(window_geometry "$splash")"
check_true "splash is centred ($sx,$sy ${sw}x$sh)" [ $(( (1280 - sw) / 2 - sx )) -le 8 -a $(( sx - (1280 - sw) / 2 )) -le 8 -a $(( (800 - sh) / 2 - sy )) -le 30 -a $(( sy - (800 - sh) / 2 )) -le 30 ]
# Without the JPEG plugin the splash is an empty grey area of a few colours.
splash_colours() { import -window "$splash" "$SHOTS/windows-splash.png" && convert "$SHOTS/windows-splash.png" -format '%k' info:; }
splash_painted() { local colours; colours=$(splash_colours); [ "${colours:-0}" -ge 1000 ]; }
wait_until 10 splash_painted
colours=$(convert "$SHOTS/windows-splash.png" -format '%k' info:)
check_true "splash shows its picture ($colours colours)" [ "$colours" -ge 1000 ]

main=$(wait_for_window "TRELO" 30)
check_true "main window comes up after the splash" [ -n "$main" ] || { diagnose; exit 1; }
# Windows places the frame that it draws itself; under Wine the window
# manager draws a frame of another size around the same client area.
read -r fx fy _ _ <<<"$(frame_geometry "$main")"
check_true "main window's frame at the top left ($fx,$fy)" [ "$fx" -ge 0 -a "$fx" -le 8 -a "$fy" -ge 0 -a "$fy" -le 8 ]
check_true "main window stays on top" sh -c "xprop -id $main _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE"
xdotool windowactivate --sync "$main" 2>/dev/null
sleep 0.5

echo "# paste from another program, copy back to it"
set_clipboard "0a03"
key ctrl+v
check "e_3 after pasting 0a03" "1/2/3" "$(copied_after_ctrl_c)"
set_clipboard "8000"
key ctrl+v
check "e_3 after pasting 8000" "ungültig" "$(copied_after_ctrl_c)"
shoot_frame "$main" "$SHOTS/windows-main.png"

echo "# Alt with a letter types nothing; AltGr does (German keyboard: AltGr+Q is @)"
key ctrl+a
key alt+b
check "e_3 after Alt+B on its selected text" "ungültig" "$(copied_after_ctrl_c)"
setxkbmap -layout de
sleep 0.5
key ctrl+a
key ISO_Level3_Shift+q
setxkbmap -layout us
sleep 0.5
check "e_3 after AltGr+Q" "@" "$(copied_after_ctrl_c)"

echo "# Qt's own texts in German: the field's context menu, read off the screen"
key ctrl+a
key Menu
sleep 0.5
read -r mx my _ _ <<<"$(window_geometry "$main")"
import -window root -crop "600x400+$mx+$my" +repage "$SHOTS/windows-context-menu.png"
# Greyed-out entries are made black, and the text large enough to be read.
menu_words=$(convert "$SHOTS/windows-context-menu.png" -colorspace Gray -resize 300% -threshold 75% png:- |
             tesseract - - -l deu --psm 6 2>/dev/null)
for word in Ausschneiden Kopieren Einfügen Strg+C; do
    check_true "context menu shows '$word'" grep -qF "$word" <<<"$menu_words" || echo "      read: $(echo $menu_words)"
done
key Escape

echo "# closing the main window ends the program with 0"
wmctrl -i -c "$main"
# Wine takes longer than a Linux program to wind down.
wait_for_exit 20
check "exit status" "0" "$EXIT_STATUS"

if [ "$FAILURES" -gt 0 ]; then
    echo "$FAILURES check(s) failed; screenshots in $SHOTS"
    exit 1
fi
echo "trelo.exe passed under Wine; screenshots in $SHOTS"
