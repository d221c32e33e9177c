// trelo-cli: converts KNX group addresses between the 2-level, 3-level and hex
// notations, for scripts, batches and terminals.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/arguments.h"
#include "cli/ets_mode.h"
#include "cli/line_reader.h"
#include "cli/output.h"
#include "cli/output_stream.h"
#include "cli/records.h"
#include "cli/windows_console.h"
#include "conversion/characters.h"
#include "trelo/version.h"

namespace {

void Complain(const std::string& message) {
    // Standard error is the last place to report to: when it fails too,
    // the exit status still tells. A message may quote an argument, which
    // is escaped as every text that reaches the terminal.
    (void)trelo::cli::WriteAll(trelo::cli::Stream::Error, "trelo-cli: " + trelo::cli::ForTerminal(message) + "\n");
}

// Writes a help or version text; returns the exit status.
int PrintInformation(const std::string& text) {
    return trelo::cli::StatusAfterWritingOutput(trelo::cli::WriteAll(trelo::cli::Stream::Output, text));
}

class Run {
public:
    explicit Run(const trelo::cli::Options& options)
        : printer_(options.json ? trelo::cli::Format::JsonLines : trelo::cli::Format::Table),
          stepCount_(options.stepWidth ? options.stepCount : 0),
          walk_(options.stepWidth.value_or("")) {}

    void Text(std::string_view text, std::string_view origin, std::size_t number) {
        // A text that the fast reading took as an address is ASCII: only
        // the others need the look at every byte.
        trelo::cli::EvaluateRecord(text, record_);
        if (record_.evaluation.plainText || trelo::IsValidUtf8(text)) {
            Print(record_);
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
        if (!printer_.Flush()) return trelo::cli::StatusAfterWritingOutput(printer_.error());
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
    trelo::cli::Record record_;  // of the text in hand, kept to be written in place
    bool allShown_ = true;
};

}  // namespace

int main(int argc, char** argv) {
    trelo::cli::UseBinaryStandardStreams();
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto parsed = trelo::cli::ParseArguments(arguments);
    if (const auto* error = std::get_if<trelo::cli::UsageError>(&parsed)) {
        Complain(error->message);
        return 2;
    }
    const auto& options = std::get<trelo::cli::Options>(parsed);
    if (options.help) return PrintInformation(trelo::cli::HelpText());
    if (options.version) return PrintInformation(TRELO_VERSION "\n");
    if (!options.etsFiles.empty()) return trelo::cli::RunEtsMode(options);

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
