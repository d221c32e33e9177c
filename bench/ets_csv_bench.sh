#!/usr/bin/env bash
# An ETS CSV export (1/1 layout, free style, every address from 1 to 65,535
# once, quoted fields and CRLF as ETS writes them) converted with
# `trelo-cli --ets FILE --to 3-level`, against trelo-cli on the same 65,535
# addresses as plain 3-level lines (table output), side by side in one
# hyperfine run. Budget: the conversion at most 2.5 times the plain lines.
#   bench/ets_csv_bench.sh [build folder]
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/budget.sh
. "$HERE/budget.sh"
need_tools hyperfine
BUILD=${1:-build}
CLI=$(realpath "$BUILD/cli/trelo-cli")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
awk 'BEGIN {
    printf "\"Group name\";\"Address\";\"Central\";\"Unfiltered\";\"Description\";\"DatapointType\";\"Security\"\r\n"
    for (v = 1; v <= 65535; v++)
        printf "\"Kanal %d Schalten\";\"%d\";\"\";\"\";\"Aktor %d\";\"DPST-1-1\";\"Auto\"\r\n", v, v, int(v / 8)
}' >"$WORK/export.csv"
awk 'BEGIN { for (v = 1; v <= 65535; v++) printf "%d/%d/%d\n", int(v / 2048), int((v % 2048) / 256), v % 256 }' \
    >"$WORK/lines.txt"

# The conversion must be right before its time counts.
"$CLI" --ets "$WORK/export.csv" --to 3-level --output "$WORK/converted.csv"
addresses=$(grep -c '";"[0-9]*/[0-9]*/[0-9]*";"";""' "$WORK/converted.csv")
echo "converted: $addresses address rows and $(grep -c '/-/-\|/[0-7]/-' "$WORK/converted.csv") group rows added"

ratio=$(rounds_ratio 11 10 "plain lines" "$CLI <$WORK/lines.txt >/dev/null" \
    "trelo-cli --ets --to 3-level" "$CLI --ets $WORK/export.csv --to 3-level >/dev/null")
budget "--ets --to 3-level against the plain lines, times (median of eleven rounds of medians)" "$ratio" "at most" 2.5
budgets_kept
