#!/usr/bin/env zsh
# Prints, one a line, the matches that zsh's completion system offers for
# LINE when Tab is pressed at its end, in a fresh interactive zsh whose fpath
# starts with FOLDER (where the completion function _COMMAND lives).
#   zsh_complete.zsh FOLDER LINE
# The matches are caught where every completion function hands them over:
# compadd, wrapped for the one Tab press.
emulate -L zsh
folder=${1:a}
line=$2
zmodload zsh/zpty || exit 1
zpty -d complete 2>/dev/null
zpty complete zsh -f -i
zpty -w complete "PROMPT='' RPROMPT=''; fpath=(${(q)folder} \$fpath)"
zpty -w complete 'autoload -Uz compinit && compinit -u -D'
zpty -w complete "zstyle ':completion:*' list-grouped false; zstyle ':completion:*' insert-tab false"
zpty -w complete "bindkey '^I' complete-word"
# Each match after a mark, and a mark at the end; the marks are written in
# two pieces, so that the terminal's echo of these lines holds none. The real
# compadd still runs, so that the function behaves as always.
zpty -w complete 'compadd() {
    local -a found
    builtin compadd -O found "$@"
    (( $#found )) && print -rl -- "<""match>"${^found}
    builtin compadd "$@"
}'
zpty -w complete 'comppostfuncs=(_trelo_test_end); _trelo_test_end() { print -r -- "<""end>"; exit }'
zpty -n -w complete "$line"$'\t'
output=""
for attempt in {1..200}; do
    if zpty -r -t complete chunk 2>/dev/null; then
        output+=$chunk
        [[ $output == *"<end>"* ]] && break
    else
        sleep 0.05
    fi
done
zpty -d complete
[[ $output == *"<end>"* ]] || { print -u2 "zsh_complete: no end of the completion seen"; exit 1 }
# A match runs from its mark to the end of its line.
pieces=("${(@s:<match>:)output}")
shift pieces
for piece in $pieces; do
    print -r -- ${piece%%[$'\r\n']*}
done
