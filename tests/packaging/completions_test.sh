#!/usr/bin/env bash
# trelo-cli's completions as `cmake --install` puts them where each shell
# looks, asked of bash, zsh and fish themselves: Tab after "trelo-cli --"
# offers exactly the long options that the installed trelo-cli's --help
# lists; a started option is finished; a file-valued option offers files
# and --to its styles, in the next word or after "="; other values and the
# words after "--" are the user's to type.
#   completions_test.sh <build folder>
set -u
BUILD=$1
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PREFIX=$WORK/prefix
. "$HERE/../support/checks.sh"

cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; echo "FAIL  cmake --install"; exit 1; }
export PATH=$PREFIX/bin:$PATH
BASH_SCRIPT=$PREFIX/share/bash-completion/completions/trelo-cli
ZSH_FOLDER=$PREFIX/share/zsh/vendor-completions
FISH_FOLDER=$PREFIX/share/fish/vendor_completions.d

# The long options of the help's option list, from "Options:" to the next
# empty line ("  -h, --help  Print ...").
LONG_OPTIONS=$(trelo-cli --help | awk '/^Options:/ { list = 1; next } list && /^$/ { exit } list' |
               grep -oE '^  (-[[:alnum:]], )?--[[:alnum:]-]+' | grep -oE -- '--[[:alnum:]-]+' | sort)
if ! grep -qx -- --json <<<"$LONG_OPTIONS" || ! grep -qx -- --step <<<"$LONG_OPTIONS"; then
    echo "FAIL  no --json and --step read from trelo-cli --help: '$LONG_OPTIONS'"
    exit 1
fi

bash_offers() { "$HERE/bash_complete.sh" "$BASH_SCRIPT" "$1" | sort; }
# _files hands its matches over once for each kind of file it looks for.
zsh_offers() { timeout 60 zsh -f "$HERE/zsh_complete.zsh" "$ZSH_FOLDER" "$1" | sort -u; }
# fish loads a command's completions from its path when the command exists.
fish_offers() {
    fish --no-config -c "set -p fish_complete_path '$FISH_FOLDER'; complete -C '$1'" | cut -f1 | sort
}

for shell in bash zsh fish; do
    check "$shell: trelo-cli -- offers the options of --help" "$LONG_OPTIONS" "$("${shell}_offers" 'trelo-cli --')"
    check "$shell: trelo-cli --st finishes --step" "--step" "$("${shell}_offers" 'trelo-cli --st')"
    check "$shell: nothing offered for --step's width" "" "$("${shell}_offers" 'trelo-cli --step -')"
done
for shell in bash zsh fish; do
    check "$shell: after -- only texts" "" "$("${shell}_offers" 'trelo-cli -- --')"
    # The styles that trelo-cli takes, and nothing that it refuses.
    offered=$("${shell}_offers" 'trelo-cli --ets a.csv --to ' | sort)
    check "$shell: --to offers the styles" "$(printf '%s\n' 2-level 3-level free)" "$offered"
    # The value after "=" too; fish offers the whole word, "--to=free".
    check "$shell: --to= offers the styles" "$(printf '%s\n' 2-level 3-level free)" \
        "$("${shell}_offers" 'trelo-cli --ets a.csv --to=' | sed 's/^--to=//' | sort)"
    check "$shell: --to=f finishes free" "free" "$("${shell}_offers" 'trelo-cli --ets a.csv --to=f' | sed 's/^--to=//')"
    for style in $offered; do
        check_true "$shell: trelo-cli takes --to $style" sh -c "trelo-cli --ets - --to '$style' </dev/null 2>&1 | grep -qv 'takes 3-level'"
    done
done

# An option whose value is a file offers the files where the user stands.
FILE_OPTION=$(trelo-cli --help | awk '/^Options:/ { list = 1; next } list && /^$/ { exit } list' |
              sed -n 's/^  \(--[[:alnum:]-]*\) FILE .*/\1/p' | head -n 1)
if [ -z "$FILE_OPTION" ]; then
    echo "note  no option of trelo-cli takes a FILE: no file completion to test"
else
    mkdir -p "$WORK/here" && touch "$WORK/here/addresses.csv"
    for shell in bash zsh fish; do
        check "$shell: trelo-cli $FILE_OPTION addr offers the file" "addresses.csv" \
            "$(cd "$WORK/here" && "${shell}_offers" "trelo-cli $FILE_OPTION addr")"
        check "$shell: trelo-cli $FILE_OPTION=addr offers the file" "addresses.csv" \
            "$(cd "$WORK/here" && "${shell}_offers" "trelo-cli $FILE_OPTION=addr" | sed "s/^$FILE_OPTION=//")"
    done
fi
# --ets is given once for each file: offered again, and its file too.
mkdir -p "$WORK/here" && touch "$WORK/here/addresses.csv"
for shell in bash zsh fish; do
    check "$shell: a second --e finishes --ets" "--ets" "$("${shell}_offers" 'trelo-cli --ets a.csv --e')"
    check "$shell: a second --ets offers the file" "addresses.csv" \
        "$(cd "$WORK/here" && "${shell}_offers" "trelo-cli --ets a.csv --ets addr")"
done

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES check(s) failed"; exit 1; }
