#!/usr/bin/env bash
# trelo-cli on 1,000,000 valid 3-level addresses, one per line, output to
# /dev/null: wall time with hyperfine, peak memory with GNU time -v. Then one
# line of 100 MB in both outputs: peak memory, whose budget is twice the line
# plus 16 MiB.
#   bench/cli_bench.sh [build folder]
set -euo pipefail
BUILD=${1:-build}
CLI=$(realpath "$BUILD/cli/trelo-cli")
INPUT=$(mktemp --suffix=.txt)
LONG_LINE=$(mktemp --suffix=.txt)
trap 'rm -f "$INPUT" "$LONG_LINE"' EXIT
# Every address of the range in turn, round and round: the same file each run.
awk 'BEGIN { for (i = 0; i < 1000000; i++) { v = i % 32768; printf "%d/%d/%d\n", int(v / 2048), int((v % 2048) / 256), v % 256 } }' >"$INPUT"

peak_kib() {
    { /usr/bin/time -v "$@" >/dev/null; } 2>&1 | awk -F': ' '/Maximum resident set size/ {print $2}'
}

hyperfine --warmup 3 --runs 20 \
    --command-name "trelo-cli (table)" "$CLI <$INPUT >/dev/null" \
    --command-name "trelo-cli --json" "$CLI --json <$INPUT >/dev/null"
for format in "" "--json"; do
    echo "peak memory trelo-cli ${format:-(table)}: $(peak_kib "$CLI" $format <"$INPUT") KiB"
done

# Blanks before the 2-level address 1/2: a valid address whose 2-level,
# 3-level and message fields are each as long as the line.
{ head -c 99999997 /dev/zero | tr '\0' ' '; printf '1/2\n'; } >"$LONG_LINE"
line_bytes=$(stat -c %s "$LONG_LINE")
budget=$(( 2 * line_bytes / 1024 + 16 * 1024 ))
for format in "" "--json"; do
    echo "peak memory trelo-cli ${format:-(table)}, one line of $line_bytes bytes: $(peak_kib "$CLI" $format <"$LONG_LINE") KiB (budget $budget KiB)"
done
