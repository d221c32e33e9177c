#!/usr/bin/env bash
# trelo-cli on 1,000,000 valid 3-level addresses, one per line, output to
# /dev/null: wall time with hyperfine, peak memory with GNU time -v. Then one
# line of 100 MB in both outputs: peak memory, whose budget is twice the line
# plus 16 MiB.
#   bench/cli_bench.sh [build folder]
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/budget.sh
. "$HERE/budget.sh"
need_tools hyperfine time
BUILD=${1:-build}
CLI=$(realpath "$BUILD/cli/trelo-cli")
INPUT=$(mktemp --suffix=.txt)
LONG_LINE=$(mktemp --suffix=.txt)
trap 'rm -f "$INPUT" "$LONG_LINE"' EXIT
# Random valid addresses from a fixed seed, the same file on every machine:
# the Park-Miller generator, whose products stay exact in awk's doubles (mawk
# and gawk alike), rather than awk's rand(), which differs between them.
# Addresses in turn would let the branch predictor learn the digits.
awk 'BEGIN { x = 20261214; for (i = 0; i < 1000000; i++) { x = (x * 48271) % 2147483647; v = x % 32768
             printf "%d/%d/%d\n", int(v / 2048), int((v % 2048) / 256), v % 256 } }' >"$INPUT"

peak_kib() {
    { /usr/bin/time -v "$@" >/dev/null; } 2>&1 | awk -F': ' '/Maximum resident set size/ {print $2}'
}

RESULTS=$(mktemp --suffix=.json)
trap 'rm -f "$INPUT" "$LONG_LINE" "$RESULTS"' EXIT
hyperfine --warmup 3 --runs 20 --export-json "$RESULTS" \
    --command-name "trelo-cli (table)" "$CLI <$INPUT >/dev/null" \
    --command-name "trelo-cli --json" "$CLI --json <$INPUT >/dev/null"
ratio=$(python3 -c '
import json, sys
table, json_lines = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
print(f"{json_lines / table:.2f}")
' "$RESULTS")
budget "--json against the table, times (medians)" "$ratio" "at most" 2.5
for format in "" "--json"; do
    budget "peak memory trelo-cli ${format:-(table)}" "$(peak_kib "$CLI" $format <"$INPUT")" "at most" 10240 " KiB"
done

# Blanks before the 2-level address 1/2: a valid address whose 2-level,
# 3-level and message fields are each as long as the line.
{ head -c 99999997 /dev/zero | tr '\0' ' '; printf '1/2\n'; } >"$LONG_LINE"
line_bytes=$(stat -c %s "$LONG_LINE")
budget=$(( 2 * line_bytes / 1024 + 16 * 1024 ))
for format in "" "--json"; do
    budget "peak memory trelo-cli ${format:-(table)}, one line of $line_bytes bytes" \
        "$(peak_kib "$CLI" $format <"$LONG_LINE")" "at most" "$budget" " KiB"
done
budgets_kept
