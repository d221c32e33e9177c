#!/usr/bin/env bash
# trelo-cli.exe under Wine against the Linux trelo-cli: standard output,
# standard error and exit status must be the same bytes for the same
# arguments and input, on every valid address and on the texts that a
# Windows C runtime would change (CR LF, Ctrl+Z, non-ASCII arguments).
#   cli_bytes_test.sh TRELO-CLI.EXE LINUX-TRELO-CLI
set -euo pipefail
exe=$1
linux=$2
[ -f "$exe" ] || { echo "no $exe" >&2; exit 1; }
[ -x "$linux" ] || { echo "no $linux" >&2; exit 1; }
command -v wine >/dev/null || { echo "wine is not installed" >&2; exit 1; }
# Wine hands arguments (and console text) to the program in the terminal's encoding.
export LC_ALL=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The first start of Wine sets up its prefix and talks about it on stderr.
wine "$exe" --version >/dev/null 2>&1 || true

{
    awk 'BEGIN { for (a = 0; a < 32768; a++) printf "%04X\n", a }'
    awk 'BEGIN { for (m = 0; m < 16; m++) for (s = 0; s < 2048; s++) printf "%d/%d\n", m, s }'
    awk 'BEGIN { for (m = 0; m < 16; m++) for (i = 0; i < 8; i++) for (s = 0; s < 256; s++) printf "%d/%d/%d\n", m, i, s }'
} >"$work/all-addresses"
[ "$(wc -l <"$work/all-addresses")" -eq 98304 ] || { echo "address list is incomplete" >&2; exit 1; }

failures=0
checked=0
# compare NAME INPUT-FILE ARGUMENT...
compare() {
    local name=$1 input=$2
    shift 2
    local status_linux=0 status_windows=0
    "$linux" "$@" <"$input" >"$work/linux.out" 2>"$work/linux.err" || status_linux=$?
    wine "$exe" "$@" <"$input" >"$work/windows.out" 2>"$work/windows.err" || status_windows=$?
    # On a busy machine Wine itself now and then fails to start a program:
    # the program then says nothing at all, or Wine says only that it lost
    # its server ("wine client error: ..."). Such a run is made once more; a
    # program that really says nothing fails the second time too.
    if [ -s "$work/linux.out" ] && [ ! -s "$work/windows.out" ] \
        && { [ ! -s "$work/windows.err" ] || grep -q '^wine client error:' "$work/windows.err"; }; then
        echo "note $name: Wine gave no output; running it once more"
        status_windows=0
        wine "$exe" "$@" <"$input" >"$work/windows.out" 2>"$work/windows.err" || status_windows=$?
    fi
    checked=$((checked + 1))
    local stream
    for stream in out err; do
        if ! cmp -s "$work/linux.$stream" "$work/windows.$stream"; then
            echo "FAIL $name: std$stream differs (Linux first, then Windows)"
            diff <(od -c "$work/linux.$stream") <(od -c "$work/windows.$stream") | head -n 12 || true
            failures=$((failures + 1))
        fi
    done
    if [ "$status_linux" -ne "$status_windows" ]; then
        echo "FAIL $name: exit status $status_linux on Linux, $status_windows on Windows"
        failures=$((failures + 1))
    fi
}

input() { printf "$2" >"$work/$1"; }
input empty ''
input crlf '1/2/3\r\n\r\n 1/2'
input escapes '7FF\t\n1/2 \nA\\B\r\n'
input lone-cr '7FF\r'
input ctrl-z '1/2/3\n\032\n0a03\n'
input ctrl-z-last '0a03\n\032'
input bad-utf8 '1/2/3\n\377\376\n0a03\n'
input umlauts 'ä\n1/ä\nü/2/3\n€\n'
input walk '0\n1\n'

compare "all addresses" "$work/all-addresses"
compare "all addresses, JSON" "$work/all-addresses" --json
compare "walk over every hex address" "$work/empty" --step 1 --count 32768 0
compare "arguments shown" "$work/empty" 1/2/3 0a03
compare "refused and unchanged" "$work/empty" G 1/x 8000
compare "negative after --" "$work/empty" -- -1/5
compare "non-ASCII arguments" "$work/empty" ä 1/ä ü/2/3 "€" "1/2/3 ß"
compare "non-ASCII arguments, JSON" "$work/empty" --json ä "A\"B\\C	"
compare "CR LF and last line without LF" "$work/crlf"
compare "texts kept and escaped" "$work/escapes"
compare "lone CR stays" "$work/lone-cr"
compare "Ctrl+Z is no end of input" "$work/ctrl-z"
compare "Ctrl+Z as the last byte" "$work/ctrl-z-last" --json
compare "invalid UTF-8 line" "$work/bad-utf8" --json
compare "non-ASCII lines" "$work/umlauts"
compare "no input" "$work/empty"
compare "walk up into refusal" "$work/empty" --step 1 --count 3 7FFE
compare "walk down" "$work/empty" --step -1 --count 2 0/1
compare "walk by hex width" "$work/empty" '--step=$10' 1/2/3
compare "walk on every line" "$work/walk" --step 1
compare "walk with unreadable width" "$work/empty" --step abc 0001
compare "unknown option" "$work/empty" --frobnicate
compare "count without step" "$work/empty" --count 3 1/2
compare "step without width" "$work/empty" --step
compare "version" "$work/empty" --version
compare "help" "$work/empty" --help

# ETS files: the exports of the ETS tests, and projects made here, plain and
# protected the ETS 5 way (traditional zip encryption with the password) and
# the ETS 6 way (WinZip AES with the password derived from it).
fixtures=$(cd "$(dirname "$0")/../ets/fixtures" && pwd)
mkdir "$work/project"
python3 - "$work/project" <<'PYTHON'
import base64, hashlib, sys, zipfile
folder = sys.argv[1]
information = ('<?xml version="1.0" encoding="utf-8"?><KNX xmlns="http://knx.org/xml/project/23"><Project Id="P-0001">'
               '<ProjectInformation Name="Villa" GroupAddressStyle="ThreeLevel" /></Project></KNX>')
installation = ('\ufeff<?xml version="1.0" encoding="utf-8"?><KNX xmlns="http://knx.org/xml/project/23"><Project Id="P-0001">'
                '<Installations><Installation Name=""><GroupAddresses><GroupRanges>'
                '<GroupRange Name="Licht" RangeStart="0" RangeEnd="2047"><GroupRange Name="Küche" RangeStart="256" RangeEnd="511">'
                '<GroupAddress Address="257" Name="Decke &quot;an&quot;" DatapointType="DPST-1-1" Description="a\\b" />'
                '<GroupAddress Address="258" Name="Dimmen" Central="true" Unfiltered="true" /></GroupRange></GroupRange>'
                '<GroupRange Name="Zentral" RangeStart="63488" RangeEnd="65535"><GroupAddress Address="65535" Name="Alles aus" />'
                '</GroupRange></GroupRanges></GroupAddresses></Installation></Installations></Project></KNX>')
open(f"{folder}/project.xml", "w", encoding="utf-8").write(information)
open(f"{folder}/0.xml", "w", encoding="utf-8").write(installation)
with zipfile.ZipFile(f"{folder}/plain.knxproj", "w", zipfile.ZIP_DEFLATED) as archive:
    archive.writestr("knx_master.xml", "<KNX />")
    archive.writestr("P-0001/project.xml", information)
    archive.writestr("P-0001/0.xml", installation)
password = "Pässwörd €"
open(f"{folder}/password", "w", encoding="utf-8").write(password + "\n")
open(f"{folder}/wrong-password", "w", encoding="utf-8").write("Passwort\n")
derived = base64.b64encode(hashlib.pbkdf2_hmac("sha256", password.encode("utf-16-le"),
                                               b"21.project.ets.knx.org", 65536, 32)).decode()
open(f"{folder}/derived", "w").write(derived)
PYTHON
(cd "$work/project" && zip -q -P "$(head -n 1 password)" P-0001.zip project.xml 0.xml && mv P-0001.zip ets5.zip \
    && 7z a -bd -bso0 -tzip -mem=AES256 -p"$(cat derived)" ets6.zip project.xml 0.xml >/dev/null)
for scheme in ets5 ets6; do
    (cd "$work/project" && cp "$scheme.zip" P-0001.zip && zip -q "$scheme.knxproj" P-0001.zip && rm P-0001.zip)
done
head -c 300 "$work/project/plain.knxproj" >"$work/project/cut.knxproj"

for export in "$fixtures"/*.csv "$fixtures"/*.xml; do
    name=$(basename "$export")
    compare "ETS $name, table" "$work/empty" --ets "$export"
    compare "ETS $name, JSON" "$work/empty" --ets "$export" --json
    for style in 3-level 2-level free; do
        compare "ETS $name to $style" "$work/empty" --ets "$export" --to "$style"
    done
done
compare "ETS export from standard input" "$fixtures/one_one_3level.csv" --ets - --to free
project=$work/project
compare "ETS project, JSON" "$work/empty" --ets "$project/plain.knxproj" --json
compare "ETS project to a free export" "$work/empty" --ets "$project/plain.knxproj" --to free
compare "ETS 5 protected project" "$work/empty" --ets "$project/ets5.knxproj" --json --password-file "$project/password"
compare "ETS 6 protected project" "$work/empty" --ets "$project/ets6.knxproj" --json --password-file "$project/password"
compare "ETS 6 password on standard input" "$project/password" --ets "$project/ets6.knxproj" --json --password-file -
compare "ETS 6 wrong password" "$work/empty" --ets "$project/ets6.knxproj" --json --password-file "$project/wrong-password"
compare "ETS 5 without a password" "$work/empty" --ets "$project/ets5.knxproj" --json
compare "ETS project cut short" "$work/empty" --ets "$project/cut.knxproj" --json
# Several files: listed in turn, merged (a protected project among them),
# refused on a conflict, checked for shared addresses.
compare "ETS files listed in turn" "$work/empty" --ets "$fixtures/one_one_3level.csv" --ets "$project/plain.knxproj" \
    --ets "$fixtures/export_2level.xml"
compare "ETS files listed in turn, JSON" "$work/empty" --ets "$fixtures/one_one_2level.csv" \
    --ets "$project/ets6.knxproj" --json --password-file "$project/password"
compare "ETS files merged" "$work/empty" --ets "$project/plain.knxproj" --ets "$project/ets5.knxproj" \
    --ets "$fixtures/one_one_3level.csv" --to 2-level --password-file "$project/password"
compare "ETS files in conflict" "$work/empty" --ets "$fixtures/export_3level.xml" --ets "$fixtures/one_one_3level.csv" \
    --to free
compare "ETS files checked" "$work/empty" --ets "$fixtures/export_3level.xml" --ets "$fixtures/one_one_3level.csv" \
    --ets "$fixtures/export_free.xml" --check
# Projects with devices and application programs: the linked objects and the
# types they give, xknxproject's ETS 4, 5 and 6 test projects among them.
printf 'test\n' >"$work/project/xknxproject-password"
examples=$(cd "$(dirname "$0")/../../examples" && pwd)
compare "ETS project with linked objects, table" "$work/empty" --ets "$examples/Haus.knxproj"
compare "ETS project with linked objects, JSON" "$work/empty" --ets "$examples/Haus.knxproj" --json
for name in xknx_test_project test_project-ets4 smart_linking; do
    compare "ETS project $name, JSON" "$work/empty" --ets "$fixtures/xknxproject/$name.knxproj" --json \
        --password-file "$work/project/xknxproject-password"
done
# A project written as ETS's CSV export: in its own style, in another, with
# the types of its objects filled in, and merged with a CSV export.
compare "ETS project as CSV" "$work/empty" --ets "$project/plain.knxproj" --format csv
compare "ETS project as 2-level CSV" "$work/empty" --ets "$project/ets6.knxproj" --to 2-level --format csv \
    --password-file "$project/password"
compare "ETS project as CSV with types filled in" "$work/empty" --ets "$fixtures/xknxproject/xknx_test_project.knxproj" \
    --format csv --fill-types --password-file "$work/project/xknxproject-password"
compare "ETS project as XML with types filled in" "$work/empty" --ets "$examples/Haus.knxproj" --to free --fill-types
compare "ETS project and CSV merged as CSV" "$work/empty" --ets "$examples/Haus.knxproj" --ets "$examples/Haus.csv" \
    --to 3-level --format csv

# A reader that stops early (head) ends the run quietly, with status 2 on
# both: Windows has no SIGPIPE, so the Linux build runs with it ignored.
# Prints the status and the bytes written to standard error.
stops_early() {
    local status=0
    (trap '' PIPE; "$@" --step 1 --count 100000 0 2>"$work/early.err" | head -c 20 >/dev/null) || status=$?
    echo "status $status, $(wc -c <"$work/early.err") bytes of messages"
}
for program in "$linux" "wine $exe"; do
    checked=$((checked + 1))
    # shellcheck disable=SC2086 # "wine" and the program are two words
    early=$(stops_early $program)
    if [ "$early" != "status 2, 0 bytes of messages" ]; then
        echo "FAIL reader stops early: $program gave $early"
        cat "$work/early.err"
        failures=$((failures + 1))
    fi
done

# In a console (a terminal, which Wine makes the program's console) what is
# typed arrives as UTF-8, a line with Ctrl+Z ends the input, and the output
# reads as UTF-8. Wine lays out tabs as blanks, so only the words count.
# The terminal is put in raw mode first, or it would take Ctrl+Z for itself
# and turn CR into LF before Wine's console sees them.
mkfifo "$work/typed"
script -qc "stty raw -echo; echo READY; wine '$exe'; echo EXIT=\$?" /dev/null \
    <"$work/typed" >"$work/console" 2>&1 &
console_pid=$!
exec 3>"$work/typed"
for _ in $(seq 600); do grep -q READY "$work/console" && break; sleep 0.1; done
printf '1/2/3\r8000\r\xc3\xa4\r\032\r0/0/1\r' >&3
for _ in $(seq 600); do grep -q 'EXIT=' "$work/console" && break; sleep 0.1; done
exec 3>&-
grep -q 'EXIT=' "$work/console" || kill "$console_pid" 2>/dev/null
wait "$console_pid" || true
console=$(sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' "$work/console" | tr -s ' \t\r' ' ')
checked=$((checked + 1))
for expected in "0A03 1/515 1/2/3 1/2/3" "ungültig ungültig ungültig 8000 ist ungültig" \
                "ungültig ungültig ungültig ä ist ungültig" "EXIT=1"; do
    if [[ $console != *"$expected"* ]]; then
        echo "FAIL console: \"$expected\" not shown"
        failures=$((failures + 1))
    fi
done
if [[ $console == *"0/0/1"* ]]; then
    echo "FAIL console: the line after Ctrl+Z was read"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || printf 'the console showed:\n%s\n' "$console"
# A protected project in the console: the prompt, the password typed with
# non-ASCII letters and not echoed, the addresses listed.
mkfifo "$work/typed-password"
script -qc "stty raw -echo; echo READY; wine '$exe' --ets '$project/ets6.knxproj' --json; echo EXIT=\$?" /dev/null \
    <"$work/typed-password" >"$work/password-console" 2>&1 &
console_pid=$!
exec 3>"$work/typed-password"
for _ in $(seq 600); do grep -q 'Password for' "$work/password-console" && break; sleep 0.1; done
printf 'P\xc3\xa4ssw\xc3\xb6rd \xe2\x82\xac\r' >&3
for _ in $(seq 600); do grep -q 'EXIT=' "$work/password-console" && break; sleep 0.1; done
exec 3>&-
grep -q 'EXIT=' "$work/password-console" || kill "$console_pid" 2>/dev/null
wait "$console_pid" || true
console=$(sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' "$work/password-console" | tr -d '\r\n')
checked=$((checked + 1))
for expected in "Password for " '"three_level":"31/7/255"' "EXIT=0"; do
    if [[ $console != *"$expected"* ]]; then
        echo "FAIL password prompt: \"$expected\" not shown"
        failures=$((failures + 1))
    fi
done
if [[ $console == *"Pässwörd"* ]]; then
    echo "FAIL password prompt: the password was echoed"
    failures=$((failures + 1))
fi

checked=$((checked + 1))
help=$(script -qc "wine '$exe' --help" /dev/null | sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' | tr -s ' \t\r' ' ')
if [[ $help != *"refused ungültig in each notation"* ]]; then
    echo "FAIL console: --help does not show \"refused ungültig in each notation\""
    failures=$((failures + 1))
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures difference(s) in $checked runs"
    exit 1
fi
echo "trelo-cli.exe and trelo-cli gave the same results in all $checked checks, among them all 98,304 valid address texts"
