#!/usr/bin/env bash
# A Windows program of TRELO's shows the file version MAJOR.MINOR.0.0, the
# product version as written and its icon in Explorer: read back under Wine
# through the Windows API.
#   version_record_test.sh VERSION_RECORD.EXE PROGRAM.EXE VERSION
set -euo pipefail
. "$(dirname "$0")/version_record.sh"
expected=$(expected_version_record "$3")
actual=$(WINEDEBUG=-all wine "$1" "$(winepath -w "$2" 2>/dev/null)" | tr -d '\r')
if [ "$actual" != "$expected" ]; then
    printf 'FAIL version record of %s:\n%s\nexpected:\n%s\n' "$2" "$actual" "$expected"
    exit 1
fi
echo "ok    version record of $(basename "$2"): $(sed -n 's/^FileVersion=//p' <<<"$expected"), product $3, one icon"
