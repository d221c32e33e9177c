// Writes trelo-cli's completion script for bash, zsh or fish from the option
// table that its parser and --help use, so that the shells offer exactly the
// options that trelo-cli takes.
//   make_completions bash|zsh|fish > FILE
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/arguments.h"

namespace {

using trelo::cli::OptionRow;
using trelo::cli::OptionTable;

// A value whose name says it is a file or folder (FILE, DIR, PATH, OUT) is
// completed with paths; any other value (a width, a count) is the user's to
// type.
bool TakesPath(const OptionRow& row) {
    for (const std::string_view pathName : {"FILE", "DIR", "PATH", "OUT"}) {
        if (row.valueName.find(pathName) != std::string_view::npos) return true;
    }
    return false;
}

// An option that may be given again (--ets, once for each file).
bool Repeats(const OptionRow& row) {
    return std::holds_alternative<std::vector<std::string> trelo::cli::Options::*>(row.target);
}

// The text inside '...' for sh-like shells: ' closes, escapes and reopens.
std::string SingleQuoted(std::string_view text) {
    std::string quoted;
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted;
}

void WriteBash(std::ostream& out) {
    std::string words;
    std::string valueOptions;
    std::string pathOptions;
    for (const OptionRow& row : OptionTable()) {
        if (!words.empty()) words += ' ';
        words += row.name;
        if (!row.alias.empty()) (words += ' ') += row.alias;
        if (row.valueName.empty() || !row.choices.empty()) continue;
        std::string& list = TakesPath(row) ? pathOptions : valueOptions;
        if (!list.empty()) list += '|';
        list += row.name;
    }
    out << "# bash completion for trelo-cli\n"
           "_trelo_cli() {\n"
           "    local cur=$2 prev=$3 i\n"
           "    COMPREPLY=()\n"
           "    # bash splits \"--to=3\" into \"--to\", \"=\" and \"3\": the value's option\n"
           "    # is the word before the \"=\". Right after the \"=\", $2 is empty and $3\n"
           "    # the option already.\n"
           "    [[ $prev == = ]] && prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
           "    # After \"--\" every word is an address text.\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        [[ ${COMP_WORDS[i]} == -- ]] && return 0\n"
           "    done\n"
           "    case $prev in\n";
    if (!pathOptions.empty()) {
        out << "        " << pathOptions << ")\n"
            << "            compopt -o filenames 2>/dev/null\n"
            << "            COMPREPLY=($(compgen -f -- \"$cur\"))\n"
            << "            return 0 ;;\n";
    }
    for (const OptionRow& row : OptionTable()) {
        if (row.choices.empty()) continue;
        out << "        " << row.name << ")\n"
            << "            COMPREPLY=($(compgen -W '" << SingleQuoted(row.choices) << "' -- \"$cur\"))\n"
            << "            return 0 ;;\n";
    }
    if (!valueOptions.empty()) out << "        " << valueOptions << ") return 0 ;;\n";
    out << "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W '"
        << words
        << "' -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -F _trelo_cli trelo-cli\n";
}

// zsh's _arguments: an option's description goes inside [...], in which [,
// ], : and \ need a backslash, and the whole argument is single-quoted.
std::string ZshDescription(std::string_view help) {
    std::string text;
    for (const char c : help) {
        if (c == '[' || c == ']' || c == '\\' || c == ':') text += '\\';
        text += c;
    }
    return SingleQuoted(text);
}

void WriteZsh(std::ostream& out) {
    out << "#compdef trelo-cli\n"
           "# zsh completion for trelo-cli\n"
           "_arguments -S \\\n";
    for (const OptionRow& row : OptionTable()) {
        std::string value;
        if (!row.valueName.empty()) {
            const std::string action = !row.choices.empty() ? "(" + std::string(row.choices) + ")"
                                       : TakesPath(row)      ? std::string("_files")
                                                             : std::string(" ");
            value = ":" + std::string(row.valueName) + ":" + action;
        }
        const std::string description = "[" + ZshDescription(row.help) + "]";
        // "--to=" takes the value after "=" as well as in the next word.
        const std::string_view equals = row.valueName.empty() ? "" : "=";
        if (row.alias.empty()) {
            // zsh offers an option once unless told that it repeats.
            out << "    '" << (Repeats(row) ? "*" : "") << row.name << equals << description << SingleQuoted(value) << "' \\\n";
        } else {
            // Either form, and neither again once one is given.
            out << "    '(" << row.name << " " << row.alias << ")'{" << row.name << "," << row.alias << "}'"
                << description << SingleQuoted(value) << "' \\\n";
        }
    }
    out << "    '*:address text: '\n";
}

void WriteFish(std::ostream& out) {
    // Options are offered neither as the value of an option (a width may be
    // "-1") nor after "--"; a value that is a path is offered files, on a
    // line of its own, as the options' lines do not hold there.
    std::string condition = "not contains -- -- (commandline -co)";
    std::string valueOptions;
    std::string pathOptions;
    for (const OptionRow& row : OptionTable()) {
        if (row.valueName.empty()) continue;
        valueOptions += " " + std::string(row.name);
        if (TakesPath(row)) pathOptions += " " + std::string(row.name);
    }
    if (!valueOptions.empty()) condition += "; and not __fish_prev_arg_in" + valueOptions;
    out << "# fish completion for trelo-cli\n"
           "# Address texts are no file names.\n"
           "complete -c trelo-cli -f\n";
    // An option that takes a value says so, and which values: fish then
    // completes the value in "--to=3" itself; the lines after these do it
    // for a value in the next word.
    for (const OptionRow& row : OptionTable()) {
        out << "complete -c trelo-cli -n '" << SingleQuoted(condition) << "' -l " << row.name.substr(2);
        if (!row.alias.empty()) out << " -s " << row.alias.substr(1);
        if (!row.valueName.empty()) out << (TakesPath(row) ? " -r -F" : " -x");
        if (!row.choices.empty()) out << " -a '" << SingleQuoted(row.choices) << "'";
        out << " -d '" << SingleQuoted(row.help) << "'\n";
    }
    if (!pathOptions.empty()) out << "complete -c trelo-cli -n '__fish_prev_arg_in" << pathOptions << "' -F\n";
    for (const OptionRow& row : OptionTable()) {
        if (row.choices.empty()) continue;
        out << "complete -c trelo-cli -n '__fish_prev_arg_in " << row.name << "' -x -a '" << SingleQuoted(row.choices)
            << "'\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view shell = argc == 2 ? argv[1] : "";
    if (shell == "bash") {
        WriteBash(std::cout);
    } else if (shell == "zsh") {
        WriteZsh(std::cout);
    } else if (shell == "fish") {
        WriteFish(std::cout);
    } else {
        std::cerr << "usage: make_completions bash|zsh|fish\n";
        return 2;
    }
    std::cout.flush();
    if (!std::cout) {
        std::perror("make_completions: cannot write the script");
        return 1;
    }
    return 0;
}
