#!/usr/bin/env bash
# The TRELO installer under Wine, as an administrator would use it: a silent
# install for the whole machine, then what a user finds (the programs in
# Program Files\TRELO, the Start-menu shortcut with its icon, the entry in
# "Apps & features" with version and publisher, trelo-cli.exe that converts,
# trelo.exe that passes the window smoke test), then a later version that
# replaces it, then a silent uninstall that leaves no file and no registry
# entry of TRELO behind.
#   msi_test.sh MSI VERSION_RECORD.EXE SCREENSHOT-FOLDER
set -u
MSI=$(realpath "$1")
VERSION_RECORD=$2
SHOTS=$3
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
export WINEPREFIX=$WORK/wine WINEDEBUG=-all LC_ALL=C.UTF-8
# No Gecko or Mono prompts, and no menu entries written into this user's own
# desktop menus by Wine's menu builder.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() { wineserver -k 2>/dev/null; rm -rf "$WORK"; }
trap cleanup EXIT
. "$HERE/../support/checks.sh"

PRODUCT_CODE=$(msiinfo export "$MSI" Property | awk -F'\t' '$1 == "ProductCode" { print $2 }' | tr -d '\r')
PRODUCT_VERSION=$(msiinfo export "$MSI" Property | awk -F'\t' '$1 == "ProductVersion" { print $2 }' | tr -d '\r')
[ -n "$PRODUCT_CODE" ] || { echo "FAIL  no product code in $MSI"; exit 1; }
UNINSTALL_KEY="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$PRODUCT_CODE"
DRIVE_C=$WINEPREFIX/drive_c
INSTALLED=$DRIVE_C/Program\ Files/TRELO
# Windows puts a machine-wide install's shortcut in the all-users Start menu;
# Wine's installer puts it in the user's.
shortcut() {
    find "$DRIVE_C/ProgramData/Microsoft/Windows/Start Menu/Programs" \
         "$DRIVE_C"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs -maxdepth 1 -name TRELO.lnk 2>/dev/null
}

# The value of a registry entry, or nothing.
registry_value() {
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
registry_key_exists() { wine reg query "$1" >/dev/null 2>&1; }
# Files of the prefix, without what Windows itself keeps changing.
prefix_files() {
    (cd "$DRIVE_C" && find . -path ./windows/temp -prune -o -path './users/*/Temp' -prune -o -path './users/*/AppData' -prune \
        -o -path ./windows/Logs -prune -o -print | LC_ALL=C sort)
}

wineboot -i >/dev/null 2>&1
wineserver -w
prefix_files >"$WORK/before"

echo "# msiexec /i /qn"
wine msiexec /i "$(winepath -w "$MSI")" /qn >/dev/null 2>&1
check "msiexec /i exit status" 0 "$?"
wineserver -w
for file in trelo.exe trelo-cli.exe LICENSE.txt THIRD-PARTY-NOTICES.txt Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
            platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qjpeg.dll; do
    check_true "installed Program Files\\TRELO\\${file//\//\\}" test -s "$INSTALLED/$file"
done
SHORTCUT=$(shortcut)
check_true "Start-menu shortcut TRELO" test -n "$SHORTCUT"
# A shortcut holds its paths in the code page and in UTF-16.
shortcut_names() { { strings -a "$SHORTCUT"; strings -a -el "$SHORTCUT"; } | grep -qF -- "$1"; }
check_true "the shortcut starts Program Files\\TRELO\\trelo.exe" shortcut_names 'C:\Program Files\TRELO\trelo.exe'
check_true "the shortcut has TRELO's icon" shortcut_names "\\Installer\\$PRODUCT_CODE\\trelo.ico"
check_true "the icon is installed" test -s "$DRIVE_C/windows/Installer/$PRODUCT_CODE/trelo.ico"
check "Apps & features: name" "TRELO" "$(registry_value "$UNINSTALL_KEY" DisplayName)"
check "Apps & features: version" "$PRODUCT_VERSION" "$(registry_value "$UNINSTALL_KEY" DisplayVersion)"
check "Apps & features: publisher" "The TRELO developers" "$(registry_value "$UNINSTALL_KEY" Publisher)"
# "Apps & features" shows the product's icon, which the installer registers.
check_true "Apps & features: icon" sh -c "wine reg query 'HKLM\\Software\\Classes\\Installer\\Products' /s 2>/dev/null |
    grep -q 'ProductIcon.*$PRODUCT_CODE.*trelo.ico'"

echo "# the installed programs"
check "installed trelo-cli.exe converts" "$(printf '0A03\t1/515\t1/2/3\t1/2/3')" \
    "$(wine "C:\\Program Files\\TRELO\\trelo-cli.exe" 1/2/3 2>/dev/null | tr -d '\r')"
wineserver -k 2>/dev/null
# The smoke test runs the installed folder in a Wine prefix of its own.
"$HERE/../windows/window_smoke_test.sh" "$INSTALLED" "$VERSION_RECORD" "$SHOTS" || FAILURES=$((FAILURES + 1))

echo "# a later version replaces this one"
# The same files as a later version: the installer of the same upgrade code,
# made from the installed folder.
LATER=$WORK/later.msi
"$HERE/../../packaging/windows/make_msi.sh" "$INSTALLED" 99.0.1 "$LATER" >"$WORK/later.log" 2>&1 || { cat "$WORK/later.log"; exit 1; }
LATER_CODE=$(msiinfo export "$LATER" Property | awk -F'\t' '$1 == "ProductCode" { print $2 }' | tr -d '\r')
wine msiexec /i "$(winepath -w "$LATER")" /qn >/dev/null 2>&1
check "msiexec /i of version 99.0.1 exit status" 0 "$?"
wineserver -w
check "Apps & features: the later version" "99.0.1" \
    "$(registry_value "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$LATER_CODE" DisplayVersion)"
check_true "Apps & features: version $PRODUCT_VERSION is gone" sh -c "! wine reg query '$UNINSTALL_KEY' >/dev/null 2>&1"
check_true "the programs are still installed" test -s "$INSTALLED/trelo.exe" -a -s "$INSTALLED/trelo-cli.exe"
MSI=$LATER
UNINSTALL_KEY="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$LATER_CODE"

echo "# msiexec /x /qn"
wine msiexec /x "$(winepath -w "$MSI")" /qn >/dev/null 2>&1
check "msiexec /x exit status" 0 "$?"
wineserver -w
check_true "Program Files\\TRELO is gone" test ! -e "$INSTALLED"
check_true "the Start-menu shortcut is gone" test -z "$(shortcut)"
check_true "the Apps & features entry is gone" sh -c "! wine reg query '$UNINSTALL_KEY' >/dev/null 2>&1"
check "registry entries that name TRELO" "" "$(grep -i trelo "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg")"
prefix_files >"$WORK/after"
# Windows' own cache of installers stays, empty.
check "files left behind" "" "$(diff "$WORK/before" "$WORK/after" | grep '^>' | grep -vx '> ./windows/Installer')"

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES check(s) failed"; exit 1; }
