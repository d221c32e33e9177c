// trelo-cli: converts KNX group addresses between the 2-level, 3-level and hex
// notations, for scripts, batches and terminals.
#include <CLI/CLI.hpp>
#include <charconv>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/line_reader.h"
#include "cli/output.h"
#include "cli/output_stream.h"
#include "cli/records.h"
#include "cli/windows_console.h"
#include "conversion/characters.h"
#include "trelo/version.h"

namespace {

constexpr const char* kDescription =
    "trelo-cli converts KNX group addresses between the 2-level (main/sub), 3-level\n"
    "(main/middle/sub) and hexadecimal notations, exactly as the TRELO window does\n"
    "when you leave one of its notation fields.";

constexpr std::size_t kMaxCount = 1'000'000;

constexpr const char* kFooter = R"help(NOTATIONS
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

void Complain(const std::string& message) {
    // Standard error is the last place to report to: when it fails too,
    // the exit status still tells.
    (void)trelo::cli::WriteAll(trelo::cli::Stream::Error, "trelo-cli: " + message + "\n");
}

// Writes a help or version text; returns the exit status.
int PrintInformation(const std::string& text) {
    const int error = trelo::cli::WriteAll(trelo::cli::Stream::Output, text);
    if (error == 0) return 0;
    if (!trelo::cli::ReaderHasGone(error)) Complain("cannot write standard output: " + trelo::cli::DescribeError(error));
    return 2;
}

struct Options {
    bool json = false;
    std::optional<std::string> stepWidth;
    std::size_t stepCount = 1;
    std::vector<std::string> texts;
};

struct UsageError {
    std::string message;
};
struct Information {
    std::string text;  // help or version
};

// CLI11 takes "--step=" with nothing after the sign for "--step" alone and
// then the next argument as its value, and it takes a value that begins with
// "-" for an option of its own. So each value of an option is handed to CLI11
// as "--step=" + kValueMark + value, which it passes on as it is, and
// ValueOf takes the mark off again: an option consumes exactly one argument,
// the next one or what follows its "=", whatever that holds.
constexpr char kValueMark = '=';

std::string ValueOf(const std::string& marked) { return marked.substr(1); }

std::variant<std::vector<std::string>, UsageError> MarkOptionValues(const CLI::App& app, int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    if (arguments.empty()) arguments.emplace_back("trelo-cli");  // started with no name at all
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string& argument = arguments[i];
        if (argument == "--") break;
        if (!argument.starts_with("--")) continue;
        const std::size_t sign = argument.find('=');
        const std::string name = argument.substr(0, sign);
        const CLI::Option* option = app.get_option_no_throw(name);
        if (option == nullptr) continue;  // not ours: CLI11 says so
        if (option->get_expected_max() == 0) {
            if (sign != std::string::npos) return UsageError{name + " takes no value: " + argument};
            continue;
        }
        if (sign != std::string::npos) {
            argument.insert(sign + 1, 1, kValueMark);
            continue;
        }
        if (i + 1 == arguments.size()) return UsageError{name + " needs a value"};
        argument += std::string("=") + kValueMark + arguments[i + 1];
        arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    return arguments;
}

// A count is plain decimal digits, so that "010" is ten and "", "-1", "+1",
// "0x10" or "1e3" are no counts.
std::optional<std::size_t> ParseCount(const std::string& text) {
    std::size_t count = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, count);
    if (stop != end || error != std::errc{} || count > kMaxCount) return std::nullopt;
    return count;
}

std::string CountError(const std::string& text) {
    return "takes a whole number from 0 to " + std::to_string(kMaxCount) + ", not \"" + text + "\"";
}

std::variant<Options, UsageError, Information> ParseArguments(int argc, char** argv) {
    CLI::App app{kDescription, "trelo-cli"};
    Options options;
    std::optional<std::string> stepWidth;
    std::optional<std::string> countText;
    app.add_flag("--json", options.json, "Print JSON Lines instead of tab-separated columns");
    auto* step = app.add_option("--step", stepWidth, "After each record, press \"+\" with this step width")
                     ->type_name("WIDTH");
    // Checked while parsing, so that "--count --step 1" names the count that
    // the user wrote rather than the --step that then seems missing.
    app.add_option("--count", countText, "How many steps follow each record, 0 to 1000000 (default 1)")
        ->type_name("N")
        ->check([](const std::string& marked) {
            return ParseCount(ValueOf(marked)) ? std::string() : CountError(ValueOf(marked));
        })
        ->needs(step);
    app.add_option("TEXT", options.texts, "Address texts; without them, lines of standard input")->type_name("");
    app.set_version_flag("--version", TRELO_VERSION, "Print the version and exit");
    app.footer(kFooter);
    app.get_formatter()->column_width(28);

    auto marked = MarkOptionValues(app, argc, argv);
    if (auto* error = std::get_if<UsageError>(&marked)) return *error;
    auto& arguments = std::get<std::vector<std::string>>(marked);
    std::vector<char*> pointers;
    for (auto& argument : arguments) pointers.push_back(argument.data());
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::CallForHelp&) {
        return Information{app.help()};
    } catch (const CLI::CallForVersion& version) {
        return Information{std::string(version.what()) + "\n"};
    } catch (const CLI::ParseError& error) {
        return UsageError{error.what()};
    }
    if (stepWidth) options.stepWidth = ValueOf(*stepWidth);
    if (countText) options.stepCount = ParseCount(ValueOf(*countText)).value_or(0);
    return options;
}

class Run {
public:
    explicit Run(const Options& options)
        : printer_(options.json ? trelo::cli::Format::JsonLines : trelo::cli::Format::Table),
          stepCount_(options.stepWidth ? options.stepCount : 0),
          walk_(options.stepWidth.value_or("")) {}

    void Text(std::string_view text, std::string_view origin, std::size_t number) {
        if (trelo::IsValidUtf8(text)) {
            Print(trelo::cli::EvaluateRecord(text));
            return;
        }
        Print(trelo::cli::NotUtf8Record(text, origin, number));
        // Standard output may be a file: the terminal hears of it too, in order.
        if (printer_.Flush()) Complain(std::string(origin) + " " + std::to_string(number) + " is not valid UTF-8");
    }

    // Passes the output on; false once writing it has failed.
    bool Flush() { return printer_.Flush(); }
    [[nodiscard]] bool WriteFailed() const noexcept { return printer_.error() != 0; }

    // Flushes and reports what failed; `readError` is 0 or the error number
    // of a failed read of standard input.
    int Finish(int readError) {
        if (!printer_.Flush()) {
            // A reader that has gone away wants no more output and no message.
            if (!trelo::cli::ReaderHasGone(printer_.error())) {
                Complain("cannot write standard output: " + trelo::cli::DescribeError(printer_.error()));
            }
            return 2;
        }
        if (readError != 0) {
            Complain("cannot read standard input: " + trelo::cli::DescribeError(readError));
            return 2;
        }
        return allShown_ ? 0 : 1;
    }

private:
    void Print(const trelo::cli::Record& record) {
        Emit(record);
        if (stepCount_ == 0) return;
        walk_.StartAfter(record);
        for (std::size_t i = 0; i < stepCount_ && !WriteFailed(); ++i) Emit(walk_.Step());
    }

    void Emit(const trelo::cli::Record& record) {
        if (record.outcome != trelo::cli::Outcome::Shown) allShown_ = false;
        printer_.Print(record);
    }

    trelo::cli::RecordPrinter printer_;
    std::size_t stepCount_;
    trelo::cli::StepWalk walk_;
    bool allShown_ = true;
};

}  // namespace

int main(int argc, char** argv) {
    trelo::cli::UseBinaryStandardStreams();
    const auto parsed = ParseArguments(argc, argv);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        Complain(error->message);
        return 2;
    }
    if (const auto* information = std::get_if<Information>(&parsed)) return PrintInformation(information->text);
    const auto& options = std::get<Options>(parsed);

    Run run(options);
    if (!options.texts.empty()) {
        for (std::size_t i = 0; i < options.texts.size() && !run.WriteFailed(); ++i) {
            run.Text(options.texts[i], "argument", i + 1);
        }
        return run.Finish(0);
    }
    std::size_t lineNumber = 0;
    const int readError = trelo::cli::ForEachInputLine(
        [&](std::string_view line) { run.Text(line, "line", ++lineNumber); }, [&] { return run.Flush(); });
    return run.Finish(readError);
}
