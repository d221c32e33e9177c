#!/usr/bin/env bash
# trelo-cli on 1,000,000 valid 3-level addresses, one per line, output to
# /dev/null: wall time with hyperfine, peak memory with GNU time -v.
#   bench/cli_bench.sh [build folder]
set -euo pipefail
BUILD=${1:-build}
CLI=$(realpath "$BUILD/cli/trelo-cli")
INPUT=$(mktemp --suffix=.txt)
trap 'rm -f "$INPUT"' EXIT
# Every address of the range in turn, round and round: the same file each run.
awk 'BEGIN { for (i = 0; i < 1000000; i++) { v = i % 32768; printf "%d/%d/%d\n", int(v / 2048), int((v % 2048) / 256), v % 256 } }' >"$INPUT"

hyperfine --warmup 3 --runs 20 \
    --command-name "trelo-cli (table)" "$CLI <$INPUT >/dev/null" \
    --command-name "trelo-cli --json" "$CLI --json <$INPUT >/dev/null"
for format in "" "--json"; do
    peak=$( { /usr/bin/time -v "$CLI" $format <"$INPUT" >/dev/null; } 2>&1 | awk -F': ' '/Maximum resident set size/ {print $2}')
    echo "peak memory trelo-cli $format: $peak KiB"
done
