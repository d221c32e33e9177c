#!/usr/bin/env bash
# A project with application programs of tens of megabytes
# (bench/make_ets_project.py --programs 2 --megabytes 24: 0.xml with every
# group address and 64 devices whose objects are linked, two programs of
# 24 MB). Budgets:
#  - trelo-cli --ets PROJECT --json at most 1.5 times `unzip -p` of the
#    members it reads (project.xml, 0.xml, Hardware.xml, the programs), the
#    median of side-by-side hyperfine rounds' ratios;
#  - its peak memory at most 64 MiB (GNU time -v);
#  - ScanMember alone (build/bench/member_scan_bench) on one program of 12 MB
#    and one of 48 MB, in turns: the larger one's time per MB (the median of
#    its turns) at most 1.25 times the smaller one's, and its peak memory at
#    most 4 MiB above it (the benchmark holds the archive itself, which grows
#    by 2 MB).
# Exits 1 when a budget is broken.
#   bench/ets_program_bench.sh [build folder] [rounds, default 7]
set -euo pipefail
BUILD=${1:-build}
ROUNDS=${2:-7}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/budget.sh
. "$HERE/budget.sh"
need_tools hyperfine time unzip
CLI=$(realpath "$BUILD/cli/trelo-cli")
SCAN=$(realpath "$BUILD/bench/member_scan_bench")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PROJECT=$WORK/programs.knxproj
python3 "$HERE/make_ets_project.py" "$PROJECT" --programs 2 --megabytes 24
mapfile -t PROGRAMS < <(unzip -Z1 "$PROJECT" | grep '^M-.*_A-.*\.xml$')
MEMBERS=(P-0B1E/project.xml P-0B1E/0.xml M-00FA/Hardware.xml "${PROGRAMS[@]}")

lines=$("$CLI" --ets "$PROJECT" --json | wc -l)
[ "$lines" -eq 65535 ] || { echo "trelo-cli listed $lines addresses, not 65535" >&2; exit 1; }

rounds_ratio "$ROUNDS" 5 "unzip -p" "unzip -p $PROJECT ${MEMBERS[*]} >/dev/null" \
    "trelo-cli --ets --json" "$CLI --ets $PROJECT --json >/dev/null" >"$WORK/ratio"
unpacked=$(unzip -p "$PROJECT" "${MEMBERS[@]}" | wc -c)
budget "--ets --json against unzip -p of $unpacked unpacked bytes, times (median of the rounds of medians)" \
    "$(cat "$WORK/ratio")" "at most" 1.5

report=$({ /usr/bin/time -v "$CLI" --ets "$PROJECT" --json >/dev/null; } 2>&1)
peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' <<<"$report")
budget "peak memory trelo-cli --ets --json" "$peak" "at most" 65536 " KiB"

# ScanMember alone on a small and a large program, each in a process of its
# own, taking turns (12 48 12 48 ...) so that a change of load hits both
# alike; the figure of each is the median of its turns.
for megabytes in 12 48; do
    python3 "$HERE/make_ets_project.py" "$WORK/one$megabytes.knxproj" --programs 1 --megabytes "$megabytes"
done
declare -A per_mb peak_of
for turn in 1 2 3 4 5; do
    for megabytes in 12 48; do
        report=$({ /usr/bin/time -v "$SCAN" --benchmark_filter='^ScanMember$' --benchmark_repetitions=3 \
            --benchmark_report_aggregates_only=true --benchmark_format=json "$WORK/one$megabytes.knxproj" \
            >"$WORK/scan$megabytes-$turn.json"; } 2>&1)
        peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' <<<"$report")
        [ "${peak_of[$megabytes]:-0}" -ge "$peak" ] || peak_of[$megabytes]=$peak
    done
done
for megabytes in 12 48; do
    per_mb[$megabytes]=$(python3 -c '
import json, statistics, sys
figures = []
for path in sys.argv[1:]:
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name") == "median":
            figures.append(1e9 / b["bytes_per_second"])
print(f"{statistics.median(figures):.3f}")
' "$WORK"/scan$megabytes-*.json)
    echo "ScanMember, one program of $megabytes MB: ${per_mb[$megabytes]} ms per MB (CPU), peak ${peak_of[$megabytes]} KiB"
done
ratio=$(awk -v a="${per_mb[48]}" -v b="${per_mb[12]}" 'BEGIN { printf "%.2f", a / b }')
budget "ScanMember time per MB, 48 MB program against 12 MB, times" "$ratio" "at most" 1.25
grown=$(( peak_of[48] - peak_of[12] ))
# The listing's memory does not follow the programs' size either.
report=$({ /usr/bin/time -v "$CLI" --ets "$WORK/one48.knxproj" --json >/dev/null; } 2>&1)
peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' <<<"$report")
budget "peak memory trelo-cli --ets --json, one program of 48 MB" "$peak" "at most" 65536 " KiB"
budget "ScanMember peak memory, 48 MB program above 12 MB" "$grown" "at most" 4096 " KiB"
budgets_kept
