#!/usr/bin/env bash
# A Windows program of TRELO's shows version 1.6.0.0, product version 1.6 and
# its icon in Explorer: read back under Wine through the Windows API.
#   version_record_test.sh VERSION_RECORD.EXE PROGRAM.EXE
set -euo pipefail
expected=$'FileVersion=1.6.0.0\nProductVersion=1.6\nFixedFileVersion=1.6.0.0\nIcons=1'
actual=$(WINEDEBUG=-all wine "$1" "$(winepath -w "$2" 2>/dev/null)" | tr -d '\r')
if [ "$actual" != "$expected" ]; then
    printf 'FAIL version record of %s:\n%s\nexpected:\n%s\n' "$2" "$actual" "$expected"
    exit 1
fi
echo "ok    version record of $(basename "$2"): 1.6.0.0, product 1.6, one icon"
