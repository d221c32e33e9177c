#include "cli/arguments.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "ets/address_text.h"

namespace trelo::cli {
namespace {

constexpr std::size_t kMaxCount = 1'000'000;

// A count is plain decimal digits, so that "010" is ten and "", "-1", "+1",
// "0x10" or "1e3" are no counts.
std::optional<std::size_t> ParseCount(std::string_view text) noexcept {
    std::size_t count = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, count);
    if (stop != end || error != std::errc{} || count > kMaxCount) return std::nullopt;
    return count;
}

std::string CheckCount(std::string_view text) {
    if (ParseCount(text)) return {};
    return "takes a whole number from 0 to " + std::to_string(kMaxCount) + ", not \"" + std::string(text) + "\"";
}

// "-" is standard output; an empty name names no file.
std::string CheckOutput(std::string_view text) {
    if (!text.empty()) return {};
    return "needs a file name (\"-\": standard output)";
}

// The address styles that --to takes, separated by blanks as the
// completions offer them.
constexpr auto kStyleChoiceText = [] {
    constexpr std::size_t kLength = [] {
        std::size_t length = 0;
        for (const std::string_view name : ets::kStyleNames) length += name.size() + 1;
        return length - 1;
    }();
    std::array<char, kLength> text{};
    std::size_t at = 0;
    for (const std::string_view name : ets::kStyleNames) {
        if (at != 0) text[at++] = ' ';
        for (const char c : name) text[at++] = c;
    }
    return text;
}();
constexpr std::string_view kStyleChoices(kStyleChoiceText.data(), kStyleChoiceText.size());

std::string CheckStyle(std::string_view text) {
    if (ets::StyleNamed(text)) return {};
    return "takes 3-level, 2-level or free, not \"" + std::string(text) + "\"";
}

std::string CheckFormat(std::string_view text) {
    if (text == "csv" || text == "xml") return {};
    return "takes csv or xml, not \"" + std::string(text) + "\"";
}

std::optional<WrittenFormat> FormatNamed(std::string_view name) noexcept {
    if (name == "csv") return WrittenFormat::Csv;
    if (name == "xml") return WrittenFormat::Xml;
    return std::nullopt;
}

// ".csv" or ".xml" at the end of a file name, in any case.
std::optional<WrittenFormat> FormatOfExtension(std::string_view path) noexcept {
    if (path.size() < 4 || path[path.size() - 4] != '.') return std::nullopt;
    std::string extension;
    for (const char c : path.substr(path.size() - 3)) extension += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return FormatNamed(extension);
}

constexpr std::array kOptions{
    OptionRow{"--help", "-h", "", "Print this help and exit", &Options::help},
    OptionRow{"--json", "", "", "Print JSON Lines instead of tab-separated columns", &Options::json},
    OptionRow{"--step", "", "WIDTH", "After each record, press \"+\" with this step width", &Options::stepWidth},
    OptionRow{"--count", "", "N", "Steps after each record, 0 to 1000000 (default 1)", &Options::countText,
              CheckCount, "--step"},
    OptionRow{"--ets", "", "FILE", "List the group addresses of an ETS export or project", &Options::etsFile},
    OptionRow{"--to", "", "STYLE", "Convert the --ets file to 3-level, 2-level or free", &Options::toStyle,
              CheckStyle, "--ets", kStyleChoices},
    OptionRow{"--format", "", "FORMAT", "Write a project as csv or xml (default: OUT's extension)",
              &Options::format, CheckFormat, "--ets", "csv xml"},
    OptionRow{"--output", "", "OUT", "Write the converted file whole to OUT (-: standard output)",
              &Options::outputFile, CheckOutput, "--ets"},
    OptionRow{"--fill-types", "", "", "Give typeless addresses their objects' type",
              &Options::fillTypes, nullptr, "--ets"},
    OptionRow{"--password-file", "", "FILE", "The password of a protected project: FILE's first line",
              &Options::passwordFile, nullptr, "--ets"},
    OptionRow{"--quiet", "", "", "When writing: no note of the groups that are left out", &Options::quiet, nullptr,
              "--ets"},
    OptionRow{"--version", "", "", "Print the version and exit", &Options::version},
};

// help2man makes the manual page from this text: a line of capitals is a
// section, a blank line ends a paragraph, and a paragraph whose first line
// begins with "-" becomes an option's entry, so none of running text does.
constexpr std::string_view kDescription =
    "trelo-cli converts KNX group addresses between the 2-level (main/sub), 3-level\n"
    "(main/middle/sub) and hexadecimal notations, exactly as the TRELO window does\n"
    "when you leave one of its notation fields. It also reads ETS group-address\n"
    "exports (CSV, XML) and projects (.knxproj), lists their addresses and writes\n"
    "them again in the 3-level, 2-level or free address style.";

constexpr std::string_view kFooter = R"help(NOTATIONS
  The notation is recognised by the slashes alone:

    one slash    2-level   main/sub          1/515      (main 0-15, sub 0-2047)
    two slashes  3-level   main/middle/sub   1/2/3      (middle 0-7, sub 0-255)
    no slash     hex       0 to 4 hex digits 0A03       (0000 to 7FFF)

  Parts of 2-level and 3-level texts may be decimal or hexadecimal ($A, 0xA,
  xA), signed, after leading blanks; their ranges are not checked. Texts are
  taken exactly as given: nothing is trimmed, nothing changes case.

OUTPUT
  One line per record, four tab-separated columns:

    hex <TAB> 2-level <TAB> 3-level <TAB> message

  shown        all three notations; the message is the text itself
  refused      ungültig in each notation; the message is the text
               + " ist ungültig"
  unchanged    "-" in each notation; the message is the text + " (unchanged)"
               (a part that is no number: the window would change nothing)
  not stepped  "-" in each notation; the message is the text that a step could
               not start from + " (not stepped)"
  not UTF-8    "-" in each notation; the message is the text + " (line N: not
               valid UTF-8)" ("argument N" for a TEXT), its bytes outside
               ASCII written as \xNN

  Tab, line feed, carriage return and backslash inside a text are written as
  \t, \n, \r and \\, every other control character (below 0x20, and DEL) as
  \xNN, and the C1 controls (U+0080 to U+009F) and the bidirectional
  embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069)
  as \u{9B}, \u{202E} and so on, so that no text can act on the terminal.

  With --json: one JSON object per record (JSON Lines) with the keys input,
  notation ("hex", "2-level", "3-level", "invalid"), outcome ("shown",
  "refused", "unchanged", "not-stepped", "not-utf-8"), hex, two_level,
  three_level and message. The four texts are null unless the outcome is
  "shown" or "refused"; the message of "not-utf-8" is "line N: not valid
  UTF-8". Quotes, backslashes and control characters are JSON escapes; in
  the input of "not-utf-8" each ill-formed sequence becomes one U+FFFD: the
  longest start of a well-formed character there (\xE2\x82 is one U+FFFD),
  or else a single byte (\xC0\x80 is two).

INPUT
  Each TEXT is one record. Without TEXT, each line of standard input is one:
  a line ends at LF, one CR before the LF is dropped, a last line without LF
  counts, and a UTF-8 byte-order mark at the start of the input is dropped.
  Every line gives a record, so without --step output line N belongs to
  input line N; a line that is not valid UTF-8 is also reported on standard
  error.

  Arguments that begin with "--", or with "-" and a letter, are options: put
  -- before such texts. "-1/5" or "-" alone is a text as it stands.

STEPPING
  With --step WIDTH, each record is followed by N more (--count N, default
  1), each one press of "+" with WIDTH as the step width: "-1" walks down,
  "$10" steps by 16. The walk starts from the hex field as the record left
  it.

  WIDTH is the next argument exactly as written, even when it is empty or
  begins with "-"; --step=WIDTH works too. N is a decimal number from 0 to
  1000000.

  A step that cannot be made (the hex field holds no hex text, or WIDTH is
  no integer) gives a "not stepped" record, as the window ignores the press.

CONVERTING AN ETS EXPORT
  With --ets FILE, trelo-cli reads a whole ETS file ("-": standard input),
  told by its content:

    CSV      a group-address export: layouts 1/1, 3/1 and 3/3; tab, ";" or
             "," between fields; UTF-8, with or without byte-order mark, or
             Windows-1252; header line optional
    XML      a group-address export
    project  a .knxproj file, protected by a password or not

  Its addresses have KNX's whole 16-bit range: main groups 0-31, 3-level up
  to 31/7/255, 2-level 31/2047, free 65535 (the window keeps 7FFF).

  Listed, one line per address: the address as the file writes it, 3-level,
  2-level, free, hex, name, type, flags (central, unfiltered), the enclosing
  groups joined by " > ", description; "-" for each that is empty.

  The type is the address's datapoint type; in a project, for an address
  without one, the one type that all its linked objects share, else their
  one main type (DPT-9), else none.

  With --json: one object per address with the keys address, free,
  three_level, two_level, hex, name, dpt (its own, or null), type (or null),
  description, central, unfiltered, ranges, objects and line (not for a
  project). objects are a project's communication objects linked to the
  address, by device and number: device, number, text, function, flags (of
  CRWTUI) and types. The application program that a project lacks is named
  on standard error with its devices, whose objects are listed without it.

  With --to STYLE it writes the same file with every address in STYLE and all
  else as it was. Groups (CSV: group rows, XML: GroupRange elements) follow
  STYLE: a range whose bounds are a group of STYLE keeps its name, free holds
  every range, each group is written once, the ones an address needs are
  added unnamed, and the ones STYLE has no place for are left out, each named
  once on standard error as FILE:LINE (not with --quiet).

  A project is written as an XML group-address export or as ETS's CSV export
  in the 1/1 layout (tab, every field quoted, CRLF, UTF-8, the group rows
  "1/-/-", "1/2/-" or "1/-" before their addresses; a free range that is no
  main or middle group has no row and is named): --format csv or xml, else
  the extension of OUT (.csv or .xml, in any case), else XML. --format that
  contradicts OUT's extension is refused. Without --to, a project is written
  in its own style when --format or --output is given. An export is written
  as the kind it is: a CSV export as CSV, an XML export as XML.

  With --fill-types, an address without a type of its own is written with
  the type that its linked objects give, and the addresses still without one
  are counted on standard error in one line, the first ten named.

  The converted file goes to standard output unless --output OUT names a file
  ("-": standard output), which is written whole or not at all, keeps its
  permissions, is written through a link, and must not be the input.

  A protected project's password comes from --password-file FILE ("-":
  standard input, first line) or, on a terminal, from a prompt that does not
  echo.

  Bad rows refuse the whole file: each is named as FILE:LINE: what, nothing
  is written, and the exit status is 1.

EXAMPLES
  $ trelo-cli 1/2/3                0A03  1/515  1/2/3  1/2/3
  $ trelo-cli -- -1/5              FFFFF805  -1/5  -1/0/5  -1/5
  $ trelo-cli --json 0a03
  $ trelo-cli --step 1 --count 3 1/2/3
  $ trelo-cli --step -1 --count 3 -- 0/0/5
  $ cut -f1 addresses.txt | trelo-cli --json > converted.jsonl
  $ trelo-cli --ets Haus.csv
  $ trelo-cli --ets Haus.csv --to 3-level --output Haus-3level.csv
  $ trelo-cli --ets Haus.knxproj --password-file pw --to free
  $ trelo-cli --ets Haus.knxproj --fill-types --output Haus.csv

EXIT STATUS
  0  every record was shown; --ets: the file was listed or converted
  1  a record was refused, unchanged or not stepped, or a text was not UTF-8;
     --ets: the file has bad rows
  2  usage error, or standard input could not be read or standard output
     not written (a reader such as head that stops early ends the run
     quietly, as a broken pipe does); --ets: the file is no export, cannot
     be read or written, or its password is missing or wrong)help";

// Only these are read as options: "-1/5", "-" or "-$A" are texts.
bool LooksLikeOption(std::string_view argument) noexcept {
    if (argument.starts_with("--")) return true;
    if (argument.size() < 2 || argument[0] != '-') return false;
    const char letter = argument[1];
    return (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
}

const OptionRow* FindOption(std::string_view name) noexcept {
    const auto row = std::find_if(kOptions.begin(), kOptions.end(), [name](const OptionRow& option) {
        return option.name == name || (!option.alias.empty() && option.alias == name);
    });
    return row == kOptions.end() ? nullptr : &*row;
}

// A name as a slip of the hand may have left it: without case, and without
// the "-" and "_" that are easily left out or doubled ("--JSON", "3level").
std::string FoldedName(std::string_view name) {
    std::string folded;
    for (const char c : name) {
        if (c == '-' || c == '_') continue;
        folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return folded;
}

// The letters added, dropped, changed or swapped with their neighbour that
// turn one name into the other.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// " (did you mean NAME?)" for the one known name that is a slip away from
// what was typed, else nothing. A slip is one edit in a name of three to
// five letters and two in a longer one; in shorter names only case and
// dashes, so that "-x" is not taken for "-h". When two names are as near,
// neither is offered: "4-level" is as near to 3-level as to 2-level.
std::string DidYouMean(std::string_view typed, const std::vector<std::string_view>& known) {
    const std::string folded = FoldedName(typed);
    if (folded.empty()) return {};
    std::string_view nearest;
    std::size_t nearestDistance = 0;
    bool tied = false;
    for (const std::string_view name : known) {
        const std::string candidate = FoldedName(name);
        const std::size_t longer = std::max(folded.size(), candidate.size());
        const std::size_t slip = longer <= 2 ? 0 : longer <= 5 ? 1 : 2;
        const std::size_t distance = EditDistance(folded, candidate);
        if (distance > slip) continue;
        if (nearest.empty() || distance < nearestDistance) {
            nearest = name;
            nearestDistance = distance;
            tied = false;
        } else if (distance == nearestDistance && name != nearest) {
            tied = true;
        }
    }
    if (nearest.empty() || tied) return {};
    return " (did you mean " + std::string(nearest) + "?)";
}

std::vector<std::string_view> OptionNames() {
    std::vector<std::string_view> names;
    for (const OptionRow& row : kOptions) {
        names.push_back(row.name);
        if (!row.alias.empty()) names.push_back(row.alias);
    }
    return names;
}

std::vector<std::string_view> Choices(std::string_view list) {
    std::vector<std::string_view> choices;
    while (!list.empty()) {
        const std::size_t blank = list.find(' ');
        if (blank != 0) choices.push_back(list.substr(0, blank));
        if (blank == std::string_view::npos) break;
        list.remove_prefix(blank + 1);
    }
    return choices;
}

bool IsGiven(const Options& options, const OptionRow& row) noexcept {
    return std::visit([&options](auto member) { return static_cast<bool>(options.*member); }, row.target);
}

}  // namespace

std::span<const OptionRow> OptionTable() noexcept { return kOptions; }

std::optional<WrittenFormat> FormatAsked(const Options& options) noexcept {
    if (options.format) return FormatNamed(*options.format);
    if (options.outputFile) return FormatOfExtension(*options.outputFile);
    return std::nullopt;
}

std::variant<Options, UsageError> ParseArguments(std::span<const std::string_view> arguments) {
    Options options;
    // The first error is the one reported, after all arguments were read, so
    // that --help and --version anywhere still answer.
    std::optional<std::string> error;
    const auto fail = [&error](std::string message) {
        if (!error) error = std::move(message);
    };
    bool textsOnly = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (textsOnly || !LooksLikeOption(argument)) {
            options.texts.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            textsOnly = true;
            continue;
        }
        const std::size_t sign = argument.starts_with("--") ? argument.find('=') : std::string_view::npos;
        const std::string name(argument.substr(0, sign));
        const OptionRow* row = FindOption(name);
        if (row == nullptr) {
            std::string hint = DidYouMean(name, OptionNames());
            if (hint.empty()) hint = " (put -- before texts that begin with \"-\")";
            fail("unknown option " + std::string(argument) + hint);
            continue;
        }
        if (const auto* flag = std::get_if<bool Options::*>(&row->target)) {
            if (sign != std::string_view::npos) {
                fail(name + " takes no value: " + std::string(argument));
                continue;
            }
            if (options.*(*flag)) {
                fail(name + " is given twice");
                continue;
            }
            options.*(*flag) = true;
            continue;
        }
        std::string_view value;
        if (sign != std::string_view::npos) {
            value = argument.substr(sign + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            fail(name + " needs a value");
            continue;
        }
        auto& slot = options.*std::get<std::optional<std::string> Options::*>(row->target);
        if (slot) {
            fail(name + " is given twice");
            continue;
        }
        if (row->check != nullptr) {
            if (std::string problem = row->check(value); !problem.empty()) {
                fail(name + " " + problem + DidYouMean(value, Choices(row->choices)));
                continue;
            }
        }
        slot.emplace(value);
    }
    if (options.help || options.version) return options;
    for (const OptionRow& row : kOptions) {
        if (!row.needs.empty() && IsGiven(options, row) && !IsGiven(options, *FindOption(row.needs))) {
            fail(std::string(row.name) + " requires " + std::string(row.needs));
        }
    }
    if (options.etsFile && (!options.texts.empty() || options.stepWidth)) {
        fail("--ets reads its addresses from the file: it takes no TEXT and no --step");
    }
    if (options.toStyle && options.json) fail("--to writes a file, --json lists addresses: give one of them");
    if (options.json && (options.format || options.outputFile)) {
        fail(std::string(options.format ? "--format" : "--output") +
             " writes a file, --json lists addresses: give one of them");
    }
    if (options.fillTypes && !WritesFile(options)) {
        fail("--fill-types fills the types of a written file: give --to, --format or --output");
    }
    if (options.format && options.outputFile) {
        const auto extension = FormatOfExtension(*options.outputFile);
        if (extension && extension != FormatNamed(*options.format)) {
            fail("--format " + *options.format + " contradicts --output " + *options.outputFile +
                 ": give an OUT that ends in ." + *options.format + ", or leave --format out");
        }
    }
    if (error) return UsageError{std::move(*error)};
    if (options.countText) options.stepCount = *ParseCount(*options.countText);
    return options;
}

std::string HelpText() {
    constexpr std::size_t kHelpColumn = 22;
    constexpr std::size_t kHelpWidth = 80;
    std::string help(kDescription);
    help += "\n\nUsage: trelo-cli [OPTIONS] [--] [TEXT...]\n"
            "   or: trelo-cli --ets FILE [--json]\n"
            "   or: trelo-cli --ets FILE [--to STYLE] [--format FORMAT] [--output OUT]\n\n"
            "  TEXT ...            Address texts; without them, lines of standard input\n\n"
            "Options:\n";
    for (const OptionRow& row : kOptions) {
        std::string line = "  ";
        if (!row.alias.empty()) line += std::string(row.alias) + ", ";
        line += row.name;
        if (!row.valueName.empty()) line += " " + std::string(row.valueName);
        line.resize(std::max(line.size() + 2, kHelpColumn), ' ');
        line += row.help;
        if (!row.needs.empty()) {
            const std::string needs = "(needs " + std::string(row.needs) + ")";
            // A second line under the first rather than a line too long for a terminal.
            line += line.size() + 1 + needs.size() <= kHelpWidth
                        ? " " + needs
                        : "\n" + std::string(kHelpColumn, ' ') + needs;
        }
        help += line + "\n";
    }
    help += "\n";
    help += kFooter;
    help += "\n";
    return help;
}

}  // namespace trelo::cli
