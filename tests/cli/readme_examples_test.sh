#!/bin/bash
# The README's examples, run as a reader would type them: every "$ command"
# in an indented block runs in a fresh copy of examples/ with the built
# trelo-cli first on PATH, and what it prints (standard output and error
# together, as a terminal shows them) must be exactly the lines under it, up
# to the next command or the end of the block. So the README cannot drift
# from the program or from its example files.
# Usage: readme_examples_test.sh README EXAMPLES_DIR TRELO_CLI
set -euo pipefail
readme=$1
examples=$2
cli=$(realpath "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/examples"
ln -s "$cli" "$work/bin/trelo-cli"
cp -R "$examples"/. "$work/examples"
export PATH="$work/bin:$PATH"

commands=0
failures=0

# Runs one command and compares its output with what the README shows; the
# blank lines that end a shown output only separate it from the next text.
check() {
    local command=$1 expected=$2 actual
    [ -n "$command" ] || return 0
    commands=$((commands + 1))
    actual=$(cd "$work/examples" && sh -c "$command" 2>&1) || true
    while [[ $expected == *$'\n' ]]; do expected=${expected%$'\n'}; done
    if [ "$actual" != "$expected" ]; then
        failures=$((failures + 1))
        echo "FAIL: \$ $command"
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | sed 's/^/    /' || true
    fi
}

command=""
expected=""
in_block=false
while IFS= read -r line || [ -n "$line" ]; do
    if [[ $line == "    \$ "* ]]; then
        check "$command" "$expected"
        command=${line#    \$ }
        expected=""
        in_block=true
    elif $in_block && [[ $line == "    "* || -z $line ]]; then
        expected+="${line#    }"$'\n'
    else
        check "$command" "$expected"
        command=""
        expected=""
        in_block=false
    fi
done <"$readme"
check "$command" "$expected"

# A README without examples, or a parser that finds none, checks nothing.
if [ "$commands" -lt 10 ]; then
    echo "FAIL: only $commands example commands found in $readme"
    exit 1
fi
if [ "$failures" -ne 0 ]; then
    echo "$failures of $commands README examples print something else"
    exit 1
fi
echo "all $commands README examples print what the README shows"
