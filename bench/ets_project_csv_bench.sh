#!/usr/bin/env bash
# Writing the generated 65,535-address project (bench/make_ets_project.py) as
# ETS's CSV export against listing it, side by side in hyperfine rounds, both
# to standard output: `--ets PROJECT --format csv` at most 2 times
# `--ets PROJECT` (the table). Writing builds the model and its group plan
# where the listing keeps neither. The CSV is checked first: it reads back
# with every address. Exits 1 when the budget is broken.
#   bench/ets_project_csv_bench.sh [build folder] [rounds, default 11]
set -euo pipefail
if ! command -v hyperfine >/dev/null; then
    sudo=(); [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q hyperfine >/dev/null
fi
BUILD=${1:-build}
ROUNDS=${2:-11}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=bench/budget.sh
. "$HERE/budget.sh"
CLI=$(realpath "$BUILD/cli/trelo-cli")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PROJECT=$WORK/budget.knxproj
python3 "$HERE/make_ets_project.py" "$PROJECT"

"$CLI" --ets "$PROJECT" --format csv --output "$WORK/budget.csv"
lines=$("$CLI" --ets "$WORK/budget.csv" | wc -l)
[ "$lines" -eq 65535 ] || { echo "the written CSV reads back with $lines addresses, not 65535" >&2; exit 1; }

# Short rounds, each timing both side by side, so that a change of load hits
# both alike within a round; the figure is the median of the rounds' ratios.
for round in $(seq "$ROUNDS"); do
    hyperfine -N --warmup 2 --runs 10 --export-json "$WORK/round$(printf %02d "$round").json" \
        --command-name "listing" "$CLI --ets $PROJECT" \
        --command-name "csv" "$CLI --ets $PROJECT --format csv" \
        >/dev/null 2>&1
done
python3 -c '
import json, statistics, sys
ratios = []
for path in sys.argv[1:]:
    listing, csv = (r["median"] for r in json.load(open(path))["results"])
    ratios.append(csv / listing)
    print(f"--ets {listing * 1000:.1f} ms, --format csv {csv * 1000:.1f} ms: {csv / listing:.2f}", file=sys.stderr)
print(f"{statistics.median(ratios):.2f}")
' "$WORK"/round*.json >"$WORK/ratio"
budget "--ets --format csv against --ets, times (median of the rounds of medians)" "$(cat "$WORK/ratio")" "at most" 2
budgets_kept
