// trelo-cli: converts KNX group addresses between the 2-level, 3-level and hex
// notations, for scripts, batches and terminals.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/line_reader.h"
#include "cli/output.h"
#include "cli/records.h"
#include "cli/windows_console.h"
#include "conversion/characters.h"

namespace {

constexpr const char* kDescription =
    "trelo-cli converts KNX group addresses between the 2-level (main/sub), 3-level\n"
    "(main/middle/sub) and hexadecimal notations, exactly as the TRELO window does\n"
    "when you leave one of its notation fields.";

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
  shown      all three notations; the message is the text itself
  refused    ungültig in each notation; the message is the text + " ist ungültig"
  unchanged  "-" in each notation; the message is the text + " (unchanged)"
             (a part that is no number: the window would change nothing)
  Tab, line feed, carriage return and backslash inside a text are written as
  \t, \n, \r and \\.
  With --json: one JSON object per record (JSON Lines) with the keys input,
  notation ("hex", "2-level", "3-level", "invalid"), outcome ("shown",
  "refused", "unchanged"), hex, two_level, three_level and message (null when
  the outcome is "unchanged").

INPUT
  Each TEXT is one record. Without TEXT, each line of standard input is one:
  a line ends at LF, a CR before the LF is dropped, a last line without LF
  counts. A line that is not valid UTF-8 is reported on stderr and skipped.
  Put -- before texts that begin with "-".

STEPPING
  --step WIDTH --count N adds N records after each record, each one press of
  "+" with WIDTH as the step width: "-1" walks down, "$10" steps by 16. The
  walk starts from the hex field as the record left it. When a step cannot be
  made its record is "unchanged" and shows the text it could not step from.

EXAMPLES
  trelo-cli 1/2/3                  0A03  1/515  1/2/3  1/2/3
  trelo-cli -- -1/5                FFFFF805  -1/5  -1/0/5  -1/5
  trelo-cli --json 0a03
  trelo-cli --step 1 --count 3 1/2/3
  cut -f1 addresses.txt | trelo-cli --json > converted.jsonl

EXIT STATUS
  0  every record was shown
  1  a record was refused or unchanged, or a line was not valid UTF-8
  2  usage error)help";

// A step width may be negative ("-1" walks down), which the argument parser
// would take for an option of its own: "--step X" is passed on as "--step=X".
std::vector<std::string> JoinStepWidth(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--") break;
        if (arguments[i] == "--step") {
            arguments[i] += "=" + arguments[i + 1];
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
    }
    return arguments;
}

class Run {
public:
    Run(trelo::cli::Format format, std::optional<std::string> stepWidth, std::size_t stepCount)
        : printer_(stdout, format), stepCount_(stepWidth ? stepCount : 0), walk_(stepWidth.value_or("")) {}

    void Text(std::string_view text, const char* origin, std::size_t number) {
        if (!trelo::IsValidUtf8(text)) {
            printer_.Flush();
            std::fprintf(stderr, "trelo-cli: %s %zu is not valid UTF-8; skipped\n", origin, number);
            allShown_ = false;
            return;
        }
        Print(trelo::cli::EvaluateRecord(text));
    }

    void Flush() { printer_.Flush(); }
    [[nodiscard]] int ExitStatus() const noexcept { return allShown_ ? 0 : 1; }

private:
    void Print(const trelo::cli::Record& record) {
        Emit(record);
        if (stepCount_ == 0) return;
        walk_.StartAfter(record);
        for (std::size_t i = 0; i < stepCount_; ++i) Emit(walk_.Step());
    }

    void Emit(const trelo::cli::Record& record) {
        if (record.outcome() != trelo::cli::Outcome::Shown) allShown_ = false;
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
    CLI::App app{kDescription, "trelo-cli"};
    bool json = false;
    std::optional<std::string> stepWidth;
    std::size_t stepCount = 1;
    std::vector<std::string> texts;
    app.add_flag("--json", json, "Print JSON Lines instead of tab-separated columns");
    auto* step = app.add_option("--step", stepWidth, "After each record, press \"+\" with this step width")
                     ->type_name("WIDTH");
    app.add_option("--count", stepCount, "How many steps follow each record (default 1)")
        ->type_name("N")
        ->needs(step);
    app.add_option("TEXT", texts, "Address texts; without them, lines of standard input")->type_name("");
    app.set_version_flag("--version", TRELO_VERSION, "Print the version and exit");
    app.footer(kFooter);
    app.get_formatter()->column_width(28);

    std::vector<std::string> arguments = JoinStepWidth(argc, argv);
    std::vector<char*> pointers;
    for (auto& argument : arguments) pointers.push_back(argument.data());
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {
            // --help and --version: through the console writer, so that a
            // Windows console shows the help's "ungültig" as such.
            std::ostringstream shown;
            const int status = app.exit(error, shown, shown);
            const std::string text = shown.str();
            if (trelo::cli::WriteIfConsole(stdout, text) == trelo::cli::ConsoleWrite::NotAConsole) {
                std::fwrite(text.data(), 1, text.size(), stdout);
            }
            return status;
        }
        std::fprintf(stderr, "trelo-cli: %s\n", error.what());
        return 2;
    }

    Run run(json ? trelo::cli::Format::JsonLines : trelo::cli::Format::Table, stepWidth, stepCount);
    if (!texts.empty()) {
        for (std::size_t i = 0; i < texts.size(); ++i) run.Text(texts[i], "argument", i + 1);
        run.Flush();
        return run.ExitStatus();
    }
    std::size_t lineNumber = 0;
    const bool read = trelo::cli::ForEachLine(
        STDIN_FILENO, [&](std::string_view line) { run.Text(line, "line", ++lineNumber); },
        [&] { run.Flush(); });
    run.Flush();
    if (!read) {
        std::perror("trelo-cli: standard input");
        return 1;
    }
    return run.ExitStatus();
}
