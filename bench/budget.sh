# Sourced by the bench scripts. Each budget is checked by `budget`, which
# prints the figure beside its budget and remembers a broken one; the script
# ends with `budgets_kept`, which exits with status 1 when any budget was
# broken, so that a run that breaks one is no success.
#   budget "what was measured" FIGURE "at most"|"at least" LIMIT [unit]

broken_budgets=0

budget() {
    local what=$1 figure=$2 relation=$3 limit=$4 unit=${5:-}
    local kept
    case $relation in
        "at most") kept=$(awk -v f="$figure" -v l="$limit" 'BEGIN { print (f + 0 <= l + 0) ? 1 : 0 }') ;;
        "at least") kept=$(awk -v f="$figure" -v l="$limit" 'BEGIN { print (f + 0 >= l + 0) ? 1 : 0 }') ;;
        *) echo "budget: \"$relation\" is neither \"at most\" nor \"at least\"" >&2; exit 2 ;;
    esac
    # A figure that is no number (a tool that printed nothing) breaks it too.
    [[ $figure =~ ^[0-9]+([.][0-9]+)?$ ]] || kept=0
    if [ "$kept" = 1 ]; then
        echo "$what: $figure$unit (budget: $relation $limit$unit)"
    else
        echo "$what: $figure$unit (budget: $relation $limit$unit) BROKEN"
        broken_budgets=$((broken_budgets + 1))
    fi
}

budgets_kept() {
    if [ "$broken_budgets" -ne 0 ]; then
        echo "$broken_budgets budget(s) broken" >&2
        exit 1
    fi
}

# rounds_ratio ROUNDS RUNS NAME-A COMMAND-A NAME-B COMMAND-B [hyperfine option...]
# Times A and B side by side in ROUNDS short hyperfine rounds of RUNS runs
# each, so that a change of load hits both alike within a round; prints each
# round's medians on standard error and, on standard output, the median of
# the rounds' ratios B / A, which a round that the load changed in the middle
# of does not move.
rounds_ratio() {
    local rounds=$1 runs=$2 name_a=$3 command_a=$4 name_b=$5 command_b=$6
    shift 6
    local folder round
    folder=$(mktemp -d)
    for round in $(seq "$rounds"); do
        hyperfine "$@" --warmup 2 --runs "$runs" --export-json "$folder/round$(printf %02d "$round").json" \
            --command-name "$name_a" "$command_a" --command-name "$name_b" "$command_b" >/dev/null 2>&1
    done
    python3 - "$name_a" "$name_b" "$folder"/round*.json <<'PYTHON'
import json, statistics, sys
name_a, name_b, *paths = sys.argv[1:]
ratios = []
for path in paths:
    a, b = (r["median"] for r in json.load(open(path))["results"])
    ratios.append(b / a)
    print(f"{name_a} {a * 1000:.2f} ms, {name_b} {b * 1000:.2f} ms: {b / a:.2f}", file=sys.stderr)
print(f"{statistics.median(ratios):.2f}")
PYTHON
    rm -rf "$folder"
}

# need_tools TOOL... installs the Debian package of each tool that is
# missing; each package is named as its tool (/usr/bin/time comes with "time").
need_tools() {
    local tool missing=() sudo=()
    for tool in "$@"; do
        command -v "${tool/#time//usr/bin/time}" >/dev/null || missing+=("$tool")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >/dev/null
}
