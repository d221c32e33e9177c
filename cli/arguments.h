// trelo-cli's command line: one table of options, one loop that reads the
// arguments against it, and the help text made from the same table.
//
// Each option is written once, as a row of kOptions: its name, the name of
// its value, its help line and the member of Options it fills. --help lists
// the rows, and whatever else describes the command line (shell completions,
// the manual page made from --help) is to be made from them too, so adding an
// option is adding a row (and the member it fills).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace trelo::cli {

struct Options {
    bool help = false;
    bool version = false;
    bool json = false;
    std::optional<std::string> stepWidth;
    std::optional<std::string> countText;
    // The ETS file mode: the files to read, in the order given, the style to
    // convert them to, where to write the converted file, and where the
    // password of protected projects is.
    std::vector<std::string> etsFiles;
    std::optional<std::string> toStyle;
    std::optional<std::string> outputFile;
    std::optional<std::string> format;  // "csv" or "xml": what a project is written as
    std::optional<std::string> passwordFile;
    bool fillTypes = false;  // a written address without a type of its own gets its objects' type
    bool quiet = false;  // no notes of the groups that a written file leaves out or renames
    bool check = false;  // name the addresses that several --ets files share, write nothing
    std::vector<std::string> texts;

    // The count of --count, 1 when not given; valid after ParseArguments.
    std::size_t stepCount = 1;
};

// A check of an option's value: empty when the value is taken, otherwise what
// is wrong with it ("takes a whole number ..., not "x"").
using ValueCheck = std::string (*)(std::string_view value);

struct OptionRow {
    std::string_view name;       // "--step"
    std::string_view alias;      // a one-letter form such as "-h", or empty
    std::string_view valueName;  // "WIDTH"; empty for an option without a value
    std::string_view help;       // one line for --help
    // A flag sets a bool; an option with a value keeps its text, and one that
    // may be given more than once keeps each, in order.
    std::variant<bool Options::*, std::optional<std::string> Options::*, std::vector<std::string> Options::*> target;
    ValueCheck check = nullptr;
    std::string_view needs{};  // another option that must be given with this one
    std::string_view choices{};  // the values it takes, separated by blanks, when there are few
};

// The options in the order that --help lists them.
[[nodiscard]] std::span<const OptionRow> OptionTable() noexcept;

struct UsageError {
    std::string message;
};

// Reads the arguments after the program's name. An option takes exactly one
// argument as its value: the text after its "=", or else the next argument
// whatever it holds (empty, or beginning with "-"). After "--", and for any
// argument that does not begin with "--" or with "-" and a letter, every
// argument is a text. --help and --version are answered even when other
// arguments are wrong.
[[nodiscard]] std::variant<Options, UsageError> ParseArguments(std::span<const std::string_view> arguments);

enum class WrittenFormat { Csv, Xml };

// What --ets writes as, when the command line says: --format, else the
// extension of --output (.csv or .xml, in any case). Without either, the
// input's own kind decides (a project: XML).
[[nodiscard]] std::optional<WrittenFormat> FormatAsked(const Options& options) noexcept;

// A file is written (rather than listed) when any of these is given.
[[nodiscard]] inline bool WritesFile(const Options& options) noexcept {
    return options.toStyle || options.format || options.outputFile;
}

// The text of --help.
[[nodiscard]] std::string HelpText();

}  // namespace trelo::cli
