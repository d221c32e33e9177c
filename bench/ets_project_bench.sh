#!/usr/bin/env bash
# trelo-cli --ets on the generated free-style project with every group
# address from 1 to 65,535 (bench/make_ets_project.py): --json listing
# against `unzip -p` of the members it reads, side by side in hyperfine
# rounds; then peak memory with GNU time -v. Budgets: the listing at most 1.5
# times `unzip -p`, and its peak memory at most 2 times the unpacked size of
# those members plus 16 MiB. Exits 1 when a budget is broken.
#   bench/ets_project_bench.sh [build folder] [rounds, default 11]
set -euo pipefail
BUILD=${1:-build}
ROUNDS=${2:-11}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/budget.sh
. "$HERE/budget.sh"
need_tools hyperfine time unzip
CLI=$(realpath "$BUILD/cli/trelo-cli")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PROJECT=$WORK/budget.knxproj
python3 "$HERE/make_ets_project.py" "$PROJECT"
MEMBERS=(P-0B1E/project.xml P-0B1E/0.xml)

lines=$("$CLI" --ets "$PROJECT" --json | wc -l)
[ "$lines" -eq 65535 ] || { echo "trelo-cli listed $lines addresses, not 65535" >&2; exit 1; }

rounds_ratio "$ROUNDS" 10 "unzip -p" "unzip -p $PROJECT ${MEMBERS[*]} >/dev/null" \
    "trelo-cli --ets --json" "$CLI --ets $PROJECT --json >/dev/null" >"$WORK/ratio"
budget "--ets --json against unzip -p, times (median of the rounds of medians)" "$(cat "$WORK/ratio")" "at most" 1.5

unpacked=$(unzip -p "$PROJECT" "${MEMBERS[@]}" | wc -c)
budget=$(( 2 * unpacked / 1024 + 16 * 1024 ))
report=$({ /usr/bin/time -v "$CLI" --ets "$PROJECT" --json >/dev/null; } 2>&1)
peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' <<<"$report")
faults=$(awk -F': ' '/Minor \(reclaiming a frame\) page faults/ {print $2}' <<<"$report")
echo "page faults trelo-cli --ets --json: $faults"
budget "peak memory trelo-cli --ets --json (unpacked members $unpacked bytes)" "$peak" "at most" "$budget" " KiB"
budgets_kept
