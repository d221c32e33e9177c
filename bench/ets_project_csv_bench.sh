#!/usr/bin/env bash
# Writing the generated 65,535-address project (bench/make_ets_project.py) as
# ETS's CSV export against listing it, side by side in hyperfine rounds, both
# to standard output: `--ets PROJECT --format csv` at most 2 times
# `--ets PROJECT` (the table). Writing builds the model and its group plan
# where the listing keeps neither. The CSV is checked first: it reads back
# with every address. Exits 1 when the budget is broken.
#   bench/ets_project_csv_bench.sh [build folder] [rounds, default 11]
set -euo pipefail
BUILD=${1:-build}
ROUNDS=${2:-11}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/budget.sh
. "$HERE/budget.sh"
need_tools hyperfine
CLI=$(realpath "$BUILD/cli/trelo-cli")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PROJECT=$WORK/budget.knxproj
python3 "$HERE/make_ets_project.py" "$PROJECT"

"$CLI" --ets "$PROJECT" --format csv --output "$WORK/budget.csv"
lines=$("$CLI" --ets "$WORK/budget.csv" | wc -l)
[ "$lines" -eq 65535 ] || { echo "the written CSV reads back with $lines addresses, not 65535" >&2; exit 1; }

rounds_ratio "$ROUNDS" 10 "listing" "$CLI --ets $PROJECT" "as CSV" "$CLI --ets $PROJECT --format csv" -N \
    >"$WORK/ratio"
budget "--ets --format csv against --ets, times (median of the rounds of medians)" "$(cat "$WORK/ratio")" "at most" 2
budgets_kept
