#include "cli/arguments.h"

#include <algorithm>
#include <array>
#include <charconv>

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

constexpr std::array kOptions{
    OptionRow{"--help", "-h", "", "Print this help and exit", &Options::help},
    OptionRow{"--json", "", "", "Print JSON Lines instead of tab-separated columns", &Options::json},
    OptionRow{"--step", "", "WIDTH", "After each record, press \"+\" with this step width", &Options::stepWidth},
    OptionRow{"--count", "", "N", "Steps after each record, 0 to 1000000 (default 1)", &Options::countText,
              CheckCount, "--step"},
    OptionRow{"--version", "", "", "Print the version and exit", &Options::version},
};

constexpr std::string_view kDescription =
    "trelo-cli converts KNX group addresses between the 2-level (main/sub), 3-level\n"
    "(main/middle/sub) and hexadecimal notations, exactly as the TRELO window does\n"
    "when you leave one of its notation fields.";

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
  \xNN, so that no text can act on the terminal.
  With --json: one JSON object per record (JSON Lines) with the keys input,
  notation ("hex", "2-level", "3-level", "invalid"), outcome ("shown",
  "refused", "unchanged", "not-stepped", "not-utf-8"), hex, two_level,
  three_level and message. The four texts are null unless the outcome is
  "shown" or "refused"; the message of "not-utf-8" is "line N: not valid
  UTF-8", and its input has U+FFFD for each byte that is not UTF-8.

INPUT
  Each TEXT is one record. Without TEXT, each line of standard input is one:
  a line ends at LF, one CR before the LF is dropped, a last line without LF
  counts, and a UTF-8 byte-order mark at the start of the input is dropped.
  Every line gives a record, so without --step output line N belongs to
  input line N; a line that is not valid UTF-8 is also reported on standard
  error.
  Put -- before texts that begin with "-".

STEPPING
  --step WIDTH --count N adds N records after each record, each one press of
  "+" with WIDTH as the step width: "-1" walks down, "$10" steps by 16.
  WIDTH is the next argument exactly as written, even when it is empty or
  begins with "-"; --step=WIDTH works too. N is a decimal number from 0 to
  1000000 (default 1). The walk starts from the hex field as the record left
  it. A step that cannot be made (the hex field holds no hex text, or WIDTH is
  no integer) gives a "not stepped" record, as the window ignores the press.

EXAMPLES
  trelo-cli 1/2/3                  0A03  1/515  1/2/3  1/2/3
  trelo-cli -- -1/5                FFFFF805  -1/5  -1/0/5  -1/5
  trelo-cli --json 0a03
  trelo-cli --step 1 --count 3 1/2/3
  trelo-cli --step -1 --count 3 -- 0/0/5
  cut -f1 addresses.txt | trelo-cli --json > converted.jsonl

EXIT STATUS
  0  every record was shown
  1  a record was refused, unchanged or not stepped, or a text was not UTF-8
  2  usage error, or standard input could not be read or standard output
     not written (a reader such as head that stops early ends the run
     quietly, as a broken pipe does))help";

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

bool IsGiven(const Options& options, const OptionRow& row) noexcept {
    return std::visit([&options](auto member) { return static_cast<bool>(options.*member); }, row.target);
}

}  // namespace

std::span<const OptionRow> OptionTable() noexcept { return kOptions; }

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
            fail("unknown option " + std::string(argument) + " (put -- before texts that begin with \"-\")");
            continue;
        }
        if (const auto* flag = std::get_if<bool Options::*>(&row->target)) {
            if (sign != std::string_view::npos) {
                fail(name + " takes no value: " + std::string(argument));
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
                fail(name + " " + problem);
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
    if (error) return UsageError{std::move(*error)};
    if (options.countText) options.stepCount = *ParseCount(*options.countText);
    return options;
}

std::string HelpText() {
    constexpr std::size_t kHelpColumn = 22;
    constexpr std::size_t kHelpWidth = 80;
    std::string help(kDescription);
    help += "\n\nUsage: trelo-cli [OPTIONS] [--] [TEXT...]\n\n"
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
