#!/usr/bin/env bash
# trelo-cli --ets --json on the generated project whose bulk is its
# application programs (bench/make_ets_objects_project.py, programs of about
# PROGRAM_MIB, PROGRAM_MIB/2 and PROGRAM_MIB/4 MiB): the listing with each
# address's type and linked objects against `unzip -p` of the members it
# reads, side by side in hyperfine rounds; then peak memory with GNU time -v.
# Budgets: the listing at most 1.5 times `unzip -p`, and its peak memory at
# most 64 MiB whatever the programs' size. Exits 1 when a budget is broken.
#   bench/ets_objects_bench.sh [build folder] [rounds, default 11] [PROGRAM_MIB, default 40]
set -euo pipefail
for tool in hyperfine /usr/bin/time unzip; do
    if ! command -v "$tool" >/dev/null; then
        sudo=(); [ "$(id -u)" -eq 0 ] || sudo=(sudo)
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q hyperfine time unzip >/dev/null
    fi
done
BUILD=${1:-build}
ROUNDS=${2:-11}
PROGRAM_MIB=${3:-40}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/budget.sh
. "$HERE/budget.sh"
CLI=$(realpath "$BUILD/cli/trelo-cli")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PROJECT=$WORK/objects.knxproj
python3 "$HERE/make_ets_objects_project.py" "$PROJECT" "$PROGRAM_MIB"
# What the listing reads: the project's two members, the manufacturer's
# Hardware.xml and the programs of the devices.
MEMBERS=(P-0B1F/project.xml P-0B1F/0.xml M-0083/Hardware.xml M-0083/M-0083_A-00B1-11-ABCD.xml
         M-0083/M-0083_A-00B2-11-ABCD.xml M-0083/M-0083_A-00B3-11-ABCD.xml)

listed=$("$CLI" --ets "$PROJECT" --json | grep -c '"objects":\[{' || true)
[ "$listed" -gt 1000 ] || { echo "trelo-cli listed $listed addresses with objects, not the project's" >&2; exit 1; }

for round in $(seq "$ROUNDS"); do
    hyperfine --warmup 1 --runs 5 --export-json "$WORK/round$(printf %02d "$round").json" \
        --command-name "unzip -p" "unzip -p $PROJECT ${MEMBERS[*]} >/dev/null" \
        --command-name "trelo-cli --ets --json" "$CLI --ets $PROJECT --json >/dev/null" \
        >/dev/null 2>&1
done
python3 -c '
import json, statistics, sys
ratios = []
for path in sys.argv[1:]:
    unzip, trelo = (r["median"] for r in json.load(open(path))["results"])
    ratios.append(trelo / unzip)
    print(f"unzip -p {unzip * 1000:.1f} ms, --ets --json {trelo * 1000:.1f} ms: {trelo / unzip:.2f}", file=sys.stderr)
print(f"{statistics.median(ratios):.2f}")
' "$WORK"/round*.json >"$WORK/ratio"
budget "--ets --json with objects against unzip -p, times (median of the rounds of medians)" "$(cat "$WORK/ratio")" "at most" 1.5

unpacked=$(unzip -p "$PROJECT" "${MEMBERS[@]}" | wc -c)
report=$({ /usr/bin/time -v "$CLI" --ets "$PROJECT" --json >/dev/null; } 2>&1)
peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' <<<"$report")
budget "peak memory trelo-cli --ets --json with objects (unpacked members $unpacked bytes)" "$peak" "at most" $((64 * 1024)) " KiB"
budgets_kept
