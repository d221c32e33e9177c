#include "cli/ets_mode.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/ets_files.h"
#include "cli/json_writer.h"
#include "cli/output.h"
#include "cli/output_buffer.h"
#include "cli/output_stream.h"
#include "cli/project_file.h"
#include "conversion/notations.h"
#include "ets/address_text.h"
#include "ets/csv_export.h"
#include "ets/csv_export_writer.h"
#include "ets/file_kind.h"
#include "ets/group_levels.h"
#include "ets/merge.h"
#include "ets/project.h"
#include "ets/text_encoding.h"
#include "ets/xml_export.h"

namespace trelo::cli {

namespace {

using ets::AddressStyle;

enum class FileKind { Project, Xml, Csv };

FileKind KindOf(std::string_view bytes) {
    if (ets::LooksLikeZip(bytes)) return FileKind::Project;
    if (ets::LooksLikeXml(bytes)) return FileKind::Xml;
    return FileKind::Csv;
}

// "FILE:LINE: what", or "FILE: what" for a file without lines. A message
// may quote the file's bytes, and its name is the user's: both are escaped,
// so that no file and no name can act on the terminal through standard error.
std::string Located(std::string_view name, const ets::FileError& error) {
    std::string line = ForTerminal(name);
    if (error.line) line += ":" + std::to_string(*error.line);
    return line + ": " + ForTerminal(error.what) + "\n";
}

void Tell(const std::string& text) {
    // Standard error is the last place to report to: when it fails too, the
    // exit status still tells.
    (void)WriteAll(Stream::Error, text);
}

// Bad rows give 1 and are named each; a file that is no export gives 2.
int Refuse(std::string_view name, const ets::FileErrors& errors) {
    std::string text;
    bool anyLine = false;
    for (const ets::FileError& error : errors) {
        text += Located(name, error);
        anyLine = anyLine || error.line.has_value();
    }
    Tell(text);
    return anyLine ? 1 : 2;
}

void NameDropped(std::string_view name, const std::vector<ets::FileError>& dropped, bool quiet) {
    if (dropped.empty() || quiet) return;
    std::string text;
    for (const ets::FileError& group : dropped) text += Located(name, group);
    Tell(text);
}

// What a listed line shows of an address, whether it comes from the model of
// an export or straight from a project; `ranges` holds the names of the
// enclosing ranges, outermost first.
template <class RangeNames>
struct AddressRow {
    std::string_view address;
    std::uint16_t value = 0;
    std::string_view name;
    std::optional<std::string_view> dpt;
    std::string_view description;
    bool central = false;
    bool unfiltered = false;
    const RangeNames& ranges;
    std::optional<std::size_t> line;
    std::optional<std::string_view> type;  // the address's own dpt, else what its linked objects give
    std::span<const ets::LinkedObject> objects;
    // The file as the user named it, when several are listed; none for one,
    // whose listing stays as it has always been.
    std::optional<std::string_view> file;
};

AddressRow<std::vector<std::string>> RowOf(const ets::GroupAddress& address, std::optional<std::string_view> file) {
    const auto& type = ets::TypeOf(address);
    return {address.address,
            address.value,
            address.name,
            address.dpt,
            address.description,
            address.central,
            address.unfiltered,
            address.ranges,
            address.line,
            type ? std::optional<std::string_view>(*type) : std::nullopt,
            address.objects,
            file};
}

void PrintObject(JsonWriter& json, const ets::LinkedObject& object) {
    json.BeginObject();
    json.Key("device");
    json.String(object.device);
    json.Key("number");
    json.Number(static_cast<std::int64_t>(object.number));
    json.Key("text");
    json.String(object.text);
    json.Key("function");
    json.String(object.function);
    json.Key("flags");
    json.String(object.flags);
    json.Key("types");
    json.BeginArray();
    for (const std::string& type : object.types) json.String(type);
    json.EndArray();
    json.EndObject();
}

// A group without a name is "-" here as in every other cell of the table.
template <class RangeNames>
std::string Joined(const RangeNames& names) {
    std::string joined;
    bool first = true;
    for (const std::string_view name : names) {
        if (!first) joined += " > ";
        first = false;
        joined += name.empty() ? "-" : name;
    }
    return joined;
}

std::string_view Flags(bool central, bool unfiltered) {
    if (central && unfiltered) return "central,unfiltered";
    if (central) return "central";
    if (unfiltered) return "unfiltered";
    return {};
}

template <class RangeNames>
void PrintJson(OutputBuffer& out, const AddressRow<RangeNames>& address) {
    JsonWriter json(out);
    json.BeginObject();
    if (address.file) {
        json.Key("file");
        json.String(*address.file);
    }
    json.Key("address");
    json.String(address.address);
    json.Key("free");
    json.Number(address.value);
    json.Key("three_level");
    json.PlainString({ThreeLevelTextOf(address.value).view()});
    json.Key("two_level");
    json.PlainString({TwoLevelTextOf(address.value).view()});
    json.Key("hex");
    json.PlainString({HexTextOf(address.value).view()});
    json.Key("name");
    json.String(address.name);
    json.Key("dpt");
    if (address.dpt) {
        json.String(*address.dpt);
    } else {
        json.Null();
    }
    json.Key("type");
    if (address.type) {
        json.String(*address.type);
    } else {
        json.Null();
    }
    json.Key("description");
    json.String(address.description);
    json.Key("central");
    json.Bool(address.central);
    json.Key("unfiltered");
    json.Bool(address.unfiltered);
    json.Key("ranges");
    json.BeginArray();
    for (const std::string_view range : address.ranges) json.String(range);
    json.EndArray();
    json.Key("objects");
    json.BeginArray();
    for (const ets::LinkedObject& object : address.objects) PrintObject(json, object);
    json.EndArray();
    if (address.line) {
        json.Key("line");
        json.Number(static_cast<std::int64_t>(*address.line));
    }
    json.EndObject();
    json.EndLine();
}

// address, 3-level, 2-level, free, hex, name, type (the address's datapoint
// type, else the one its linked objects give), flags, ranges,
// description: tab-separated, each cell escaped. An empty cell is "-": two
// tabs side by side, or one at the end of a line, cannot be seen in a
// terminal, and the columns would seem to shift.
template <class RangeNames>
void PrintTableLine(OutputBuffer& out, const AddressRow<RangeNames>& address) {
    const ShortText notations[] = {ThreeLevelTextOf(address.value), TwoLevelTextOf(address.value),
                                   ets::AddressShortTextIn(address.value, AddressStyle::Free), HexTextOf(address.value)};
    if (address.file) {
        PutTableCell(out, *address.file, true);
        out.Put('\t');
    }
    PutTableCell(out, address.address, true);
    for (const ShortText& cell : notations) {
        out.Put('\t');
        out.Put(cell.view());
    }
    const std::string ranges = Joined(address.ranges);
    const std::string_view flags = Flags(address.central, address.unfiltered);
    for (const std::string_view cell :
         {address.name, address.type.value_or(""), flags, std::string_view(ranges), address.description}) {
        out.Put('\t');
        if (cell.empty()) {
            out.Put('-');
        } else {
            PutTableCell(out, cell, true);
        }
    }
    out.Put('\n');
}

// Gives 0, or 2 when standard output failed (named unless its reader has gone).
int Finished(OutputBuffer& out) {
    out.Flush();
    return StatusAfterWritingOutput(out.error());
}

template <class RangeNames>
void PrintRow(OutputBuffer& out, const AddressRow<RangeNames>& row, bool json) {
    if (json) {
        PrintJson(out, row);
    } else {
        PrintTableLine(out, row);
    }
    out.FlushWhenFull();
}

// Gives false once standard output has failed.
bool ListInto(OutputBuffer& out, const ets::GroupAddressFile& file, bool json, std::optional<std::string_view> name) {
    for (const ets::GroupAddress& address : file.addresses) {
        PrintRow(out, RowOf(address, name), json);
        if (out.error() != 0) return false;
    }
    return true;
}

// A project's addresses printed as the project is read: no model is kept.
class ProjectLister final : public ets::ProjectListener {
public:
    // `name` begins each note; `file` is shown on each line when several
    // files are listed.
    ProjectLister(OutputBuffer& out, bool json, std::string_view name, std::optional<std::string_view> file)
        : json_(json), name_(name), file_(file), out_(out) {}
    bool Address(const ets::ListedAddress& address) override {
        const ShortText text = ets::AddressShortTextIn(address.value, address.style);
        const AddressRow<std::span<const std::string_view>> row{text.view(),
                                                                address.value,
                                                                address.name,
                                                                address.dpt,
                                                                address.description,
                                                                address.central,
                                                                address.unfiltered,
                                                                address.ranges,
                                                                std::nullopt,
                                                                address.dpt ? address.dpt : address.linkedType,
                                                                address.objects,
                                                                file_};
        PrintRow(out_, row, json_);
        return out_.error() == 0;
    }
    void Note(std::string_view note) override { Tell(ForTerminal(name_) + ": " + ForTerminal(note) + "\n"); }

private:
    bool json_;
    std::string_view name_;
    std::optional<std::string_view> file_;
    OutputBuffer& out_;
};

// An output gives 0 or the error number of writing standard output, and
// writes a file whole or says why it could not.
template <class Output>
int DeliverThrough(const Options& options, const Output& output) {
    if (!options.outputFile || *options.outputFile == "-") {
        return StatusAfterWritingOutput(output.ToStandardOutput());
    }
    if (const std::string problem = output.ToFile(*options.outputFile); !problem.empty()) {
        Tell("trelo-cli: " + ForTerminal(problem) + "\n");
        return 2;
    }
    return 0;
}

struct TextOutput {
    std::string_view text;
    [[nodiscard]] int ToStandardOutput() const { return WriteAll(Stream::Output, text); }
    [[nodiscard]] std::string ToFile(const std::string& path) const { return WriteFileWhole(path, text); }
};

struct EditedOutput {
    const ets::EditedExport& file;
    [[nodiscard]] int ToStandardOutput() const { return WriteToOutput(file); }
    [[nodiscard]] std::string ToFile(const std::string& path) const { return WriteFileWhole(path, file); }
};

// A large project's model is some hundred thousand small blocks: handing them
// back one by one just before the process ends takes longer than
// converting it, so the model is left for the end of the process to take back.
// It stays reachable, so a leak checker does not count it.
const ets::GroupAddressFile& KeptUntilExit(ets::GroupAddressFile&& file) {
    static auto* const kept = new std::vector<std::unique_ptr<ets::GroupAddressFile>>();
    kept->push_back(std::make_unique<ets::GroupAddressFile>(std::move(file)));
    return *kept->back();
}

int Deliver(const Options& options, std::string_view text) { return DeliverThrough(options, TextOutput{text}); }

// A file of a kind that trelo-cli does not read is named for what it is;
// nullopt for one that may be an ETS file. `bytes` is the file, or its start.
std::optional<int> RefuseOtherKind(std::string_view name, std::string_view bytes) {
    const auto other = ets::OtherKindOf(bytes.substr(0, ets::kFirstBytes));
    if (!other) return std::nullopt;
    Tell(ForTerminal(name) + ": " + std::string(*other) + ", " + std::string(ets::kExportInstead) + "\n");
    return 2;
}

// Nothing but a byte-order mark and line ends: that the file is empty says
// more than which separator its first line lacks.
bool HoldsNothing(std::string_view bytes) {
    if (bytes.starts_with(kUtf8ByteOrderMark)) bytes.remove_prefix(kUtf8ByteOrderMark.size());
    return bytes.find_first_not_of("\r\n") == std::string_view::npos;
}

// A CSV saved again as "Unicode text" (Excel) is UTF-16, which no ETS file
// is: read as bytes, every line of it would be named for what it is not.
bool StartsAsUtf16(std::string_view bytes) { return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"); }

// With --fill-types the user is told, in one line, which written addresses
// still have no type: their count and the first few, in the written style.
void NameTypeless(std::string_view name, const ets::GroupAddressFile& file, AddressStyle style,
                  ets::WrittenTypes types) {
    if (types != ets::WrittenTypes::Filled) return;
    constexpr std::size_t kNamed = 10;
    // Named in address order, as the file writes them.
    std::vector<std::uint16_t> typeless;
    for (const ets::GroupAddress& address : file.addresses) {
        if (!ets::WrittenTypeOf(address, types)) typeless.push_back(address.value);
    }
    std::sort(typeless.begin(), typeless.end());
    const std::size_t count = typeless.size();
    std::string named;
    for (std::size_t i = 0; i < count && i < kNamed; ++i) {
        named += (i == 0 ? "" : ", ") + ets::AddressTextIn(typeless[i], style);
    }
    if (count == 0) return;
    if (count > kNamed) named += " and " + std::to_string(count - kNamed) + " more";
    Tell(ForTerminal(name) + ": " + std::to_string(count) + " of " + std::to_string(file.addresses.size()) +
         (count == 1 ? " addresses has" : " addresses have") + " no type: " + named + "\n");
}

const char* FormatName(WrittenFormat format) { return format == WrittenFormat::Csv ? "CSV" : "XML"; }

// An export is written as the kind it is: its groups, comments and bytes are
// kept by editing its own text, which a writer of the other kind would lose.
std::optional<int> RefuseOtherFormat(std::string_view name, const Options& options, WrittenFormat kind) {
    const auto asked = FormatAsked(options);
    if (!asked || *asked == kind) return std::nullopt;
    const std::string why = options.format ? "--format " + *options.format : "--output " + *options.outputFile;
    Tell(ForTerminal(name) + (kind == WrittenFormat::Csv ? ": a " : ": an ") + FormatName(kind) +
         " export is written as " + FormatName(kind) + " only: " +
         ForTerminal(why) + " asks for " + FormatName(*asked) + " (a project can be written as either)\n");
    return 2;
}

// The user's name of an input, for messages and the listing's file column.
std::string NameOf(const std::string& path) { return path == "-" ? "standard input" : path; }

// Reads `path` whole into `input` once it may be an ETS file; the status of
// its refusal, already told, when it is not one.
std::optional<int> OpenInput(const std::string& path, WholeFile& input) {
    const std::string name = NameOf(path);
    // Told from its first bytes where they can be read apart, and a zip from
    // its directory: a large file of another kind is then never read whole.
    const std::string start = FirstBytesOf(path, ets::kFirstBytes);
    if (const auto refused = RefuseOtherKind(name, start)) return refused;
    if (path != "-" && ets::LooksLikeZip(start)) {
        if (const auto other = ets::ZipWithoutProjectAt(path)) {
            Tell(ForTerminal(name) + ": " + ForTerminal(*other) + "\n");
            return 2;
        }
    }
    ReadWholeFileInto(input, path);
    if (!input.error.empty()) {
        Tell("trelo-cli: " + ForTerminal(input.error) + "\n");
        return 2;
    }
    if (HoldsNothing(input.bytes())) {
        Tell(ForTerminal(name) + ": the file is empty\n");
        return 2;
    }
    if (StartsAsUtf16(input.bytes())) {
        Tell(ForTerminal(name) + ": the file is UTF-16, which no ETS file is: save it as UTF-8 or Windows-1252\n");
        return 2;
    }
    return RefuseOtherKind(name, input.bytes());
}

// The input is never written, and each input is read once: an output that
// is one of the inputs, standard input named twice (or for the input and the
// password), or one file given twice is refused before anything is read.
std::optional<int> RefuseClashingFiles(const Options& options) {
    const std::vector<std::string>& paths = options.etsFiles;
    for (const std::string& path : paths) {
        if (options.outputFile && *options.outputFile != "-" && IsSameFile(path, *options.outputFile)) {
            Tell("trelo-cli: " + ForTerminal(*options.outputFile) +
                 " is the input file itself; --output must name another\n");
            return 2;
        }
        if (path == "-" && options.passwordFile == "-") {
            Tell("trelo-cli: --ets - and --password-file - cannot both read standard input\n");
            return 2;
        }
    }
    if (paths.size() > 1 && options.passwordFile == "-") {
        Tell("trelo-cli: --password-file - reads standard input once, which several --ets files cannot share: "
             "give the password in a file\n");
        return 2;
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (paths[i] == paths[j] || (paths[i] != "-" && paths[j] != "-" && IsSameFile(paths[j], paths[i]))) {
                Tell("trelo-cli: " + ForTerminal(NameOf(paths[i])) + " is given to --ets twice" +
                     (paths[i] == paths[j] ? std::string() : " (as " + ForTerminal(NameOf(paths[j])) + ")") +
                     ": each file is read once\n");
                return 2;
            }
        }
    }
    return std::nullopt;
}

int RunOne(const Options& options) {
    const std::string& path = options.etsFiles.front();
    const std::string name = NameOf(path);
    WholeFile input;
    if (const auto refused = OpenInput(path, input)) return *refused;
    const std::optional<AddressStyle> target =
        options.toStyle ? ets::StyleNamed(*options.toStyle) : std::optional<AddressStyle>{};
    const ets::WrittenTypes types = options.fillTypes ? ets::WrittenTypes::Filled : ets::WrittenTypes::Own;

    switch (KindOf(input.bytes())) {
        case FileKind::Project: {
            if (!WritesFile(options)) {
                OutputBuffer out;
                ProjectLister lister(out, options.json, name, std::nullopt);
                if (const auto refusal = ListProjectFile(input.bytes(), name, options.passwordFile, lister)) {
                    Tell(ForTerminal(refusal->message) + "\n");
                    return 2;
                }
                return Finished(out);
            }
            auto project = ReadProjectFile(input.bytes(), name, options.passwordFile);
            if (const auto* refusal = std::get_if<ProjectRefusal>(&project)) {
                Tell(ForTerminal(refusal->message) + "\n");
                return 2;
            }
            const auto& file = KeptUntilExit(std::get<ets::GroupAddressFile>(std::move(project)));
            // The model's notes speak of linked objects, which an export does
            // not hold: they are not told here.
            // Without --to, the project's own style.
            const AddressStyle style = target.value_or(file.style);
            const ets::ConvertedFile converted = FormatAsked(options).value_or(WrittenFormat::Xml) == WrittenFormat::Csv
                                                     ? ets::WriteCsvExport(file, style, types)
                                                     : ets::WriteXmlExportNamingDropped(file, style, types);
            NameDropped(name, converted.dropped, options.quiet);
            NameTypeless(name, file, style, types);
            return Deliver(options, converted.text);
        }
        case FileKind::Xml:
        case FileKind::Csv: {
            const bool xml = KindOf(input.bytes()) == FileKind::Xml;
            if (!WritesFile(options)) {
                const ets::ReadResult read = xml ? ets::ReadXmlExport(input.bytes()) : ets::ReadCsvExport(input.bytes());
                if (const auto* errors = std::get_if<ets::FileErrors>(&read)) return Refuse(name, *errors);
                OutputBuffer out;
                (void)ListInto(out, std::get<ets::GroupAddressFile>(read), options.json, std::nullopt);
                return Finished(out);
            }
            if (const auto refused = RefuseOtherFormat(name, options, xml ? WrittenFormat::Xml : WrittenFormat::Csv)) {
                return *refused;
            }
            // The model is read only when its style or its types are asked
            // for: converting a CSV export is done by edits of its text.
            std::optional<ets::GroupAddressFile> model;
            if (!target || options.fillTypes) {
                ets::ReadResult read = xml ? ets::ReadXmlExport(input.bytes()) : ets::ReadCsvExport(input.bytes());
                if (const auto* errors = std::get_if<ets::FileErrors>(&read)) return Refuse(name, *errors);
                model = std::get<ets::GroupAddressFile>(std::move(read));
            }
            const AddressStyle style = target ? *target : model->style;
            if (!xml) {
                const auto edited = ets::ConvertCsvExportAsEdits(input.bytes(), style);
                if (const auto* errors = std::get_if<ets::FileErrors>(&edited)) return Refuse(name, *errors);
                const auto& file = std::get<ets::EditedExport>(edited);
                NameDropped(name, file.dropped, options.quiet);
                if (model) NameTypeless(name, *model, style, types);
                return DeliverThrough(options, EditedOutput{file});
            }
            const ets::ConvertResult converted = ets::ConvertXmlExport(input.bytes(), style);
            if (const auto* errors = std::get_if<ets::FileErrors>(&converted)) return Refuse(name, *errors);
            const auto& file = std::get<ets::ConvertedFile>(converted);
            NameDropped(name, file.dropped, options.quiet);
            if (model) NameTypeless(name, *model, style, types);
            return Deliver(options, file.text);
        }
    }
    return 2;
}

// Several files listed one after the other, each as it is read, each line
// with its file. A file that cannot be listed ends the run there, with its
// status; what was listed before it stays listed.
int ListSeveral(const Options& options) {
    OutputBuffer out;
    for (const std::string& path : options.etsFiles) {
        const std::string name = NameOf(path);
        WholeFile input;
        if (const auto refused = OpenInput(path, input)) {
            out.Flush();
            return *refused;
        }
        if (KindOf(input.bytes()) == FileKind::Project) {
            ProjectLister lister(out, options.json, name, name);
            if (const auto refusal = ListProjectFile(input.bytes(), name, options.passwordFile, lister)) {
                out.Flush();
                Tell(ForTerminal(refusal->message) + "\n");
                return 2;
            }
        } else {
            const ets::ReadResult read = KindOf(input.bytes()) == FileKind::Xml ? ets::ReadXmlExport(input.bytes())
                                                                                : ets::ReadCsvExport(input.bytes());
            if (const auto* errors = std::get_if<ets::FileErrors>(&read)) {
                out.Flush();
                return Refuse(name, *errors);
            }
            (void)ListInto(out, std::get<ets::GroupAddressFile>(read), options.json, name);
        }
        if (out.error() != 0) break;
    }
    return Finished(out);
}

// The files as models, or the status of the first that was refused (told).
struct ReadFiles {
    std::vector<const ets::GroupAddressFile*> files;
    FileKind firstKind = FileKind::Csv;
};

std::variant<ReadFiles, int> ReadEach(const Options& options) {
    ReadFiles read;
    for (const std::string& path : options.etsFiles) {
        const std::string name = NameOf(path);
        WholeFile input;
        if (const auto refused = OpenInput(path, input)) return *refused;
        const FileKind kind = KindOf(input.bytes());
        if (read.files.empty()) read.firstKind = kind;
        if (kind == FileKind::Project) {
            auto project = ReadProjectFile(input.bytes(), name, options.passwordFile);
            if (const auto* refusal = std::get_if<ProjectRefusal>(&project)) {
                Tell(ForTerminal(refusal->message) + "\n");
                return 2;
            }
            read.files.push_back(&KeptUntilExit(std::get<ets::GroupAddressFile>(std::move(project))));
            continue;
        }
        ets::ReadResult file = kind == FileKind::Xml ? ets::ReadXmlExport(input.bytes()) : ets::ReadCsvExport(input.bytes());
        if (const auto* errors = std::get_if<ets::FileErrors>(&file)) return Refuse(name, *errors);
        read.files.push_back(&KeptUntilExit(std::get<ets::GroupAddressFile>(std::move(file))));
    }
    return read;
}

// One side of a shared address: `B.csv:14: 1/2/3 "Jalousie Bad"`, its type
// after it when the two sides differ in type only.
std::string SideOf(const Options& options, const ets::AddressOfFile& at, const ets::GroupAddress& address,
                   AddressStyle style, bool withType) {
    std::string side = ForTerminal(NameOf(options.etsFiles[at.file]));
    if (address.line) side += ":" + std::to_string(*address.line);
    side += ": " + ets::AddressTextIn(address.value, style) + " \"" + ForTerminal(address.name) + "\"";
    if (withType) side += " (" + ForTerminal(ets::TypeOf(address).value_or("no type")) + ")";
    return side;
}

std::string SharedLines(const Options& options, const ReadFiles& read, const std::vector<ets::SharedAddress>& shared,
                        AddressStyle style) {
    std::string text;
    for (const ets::SharedAddress& pair : shared) {
        const ets::GroupAddress& first = read.files[pair.first.file]->addresses[pair.first.address];
        const ets::GroupAddress& second = read.files[pair.second.file]->addresses[pair.second.address];
        const bool typeOnly = first.name == second.name && ets::TypeOf(first) != ets::TypeOf(second);
        text += SideOf(options, pair.first, first, style, typeOnly) + " and " +
                SideOf(options, pair.second, second, style, typeOnly) + "\n";
    }
    return text;
}

// --check: the shared addresses are the answer asked for, so they go to
// standard output, and the status says whether there are any.
int Check(const Options& options) {
    const auto read = ReadEach(options);
    if (const int* status = std::get_if<int>(&read)) return *status;
    const auto& files = std::get<ReadFiles>(read);
    const std::vector<ets::SharedAddress> shared = ets::SharedAddresses(files.files);
    if (shared.empty()) return 0;
    const int written = StatusAfterWritingOutput(
        WriteAll(Stream::Output, SharedLines(options, files, shared, files.files.front()->style)));
    return written != 0 ? written : 1;
}

// The written file, or a file alone as it would be written, in the format
// asked for, else the first file's kind (a project: XML). Merged files are
// written from their model whatever their kinds, so any format will do.
ets::ConvertedFile WriteAs(const Options& options, const ReadFiles& files, const ets::GroupAddressFile& file,
                           AddressStyle target) {
    const WrittenFormat format =
        FormatAsked(options).value_or(files.firstKind == FileKind::Csv ? WrittenFormat::Csv : WrittenFormat::Xml);
    const ets::WrittenTypes types = options.fillTypes ? ets::WrittenTypes::Filled : ets::WrittenTypes::Own;
    return format == WrittenFormat::Csv ? ets::WriteCsvExport(file, target, types)
                                        : ets::WriteXmlExportNamingDropped(file, target, types);
}

int Merge(const Options& options) {
    const auto read = ReadEach(options);
    if (const int* status = std::get_if<int>(&read)) return *status;
    const auto& files = std::get<ReadFiles>(read);
    // Without --to, the first file's own style.
    const AddressStyle target =
        options.toStyle ? *ets::StyleNamed(*options.toStyle) : files.files.front()->style;
    auto merged = ets::MergeFiles(files.files);
    if (const auto* conflicts = std::get_if<std::vector<ets::SharedAddress>>(&merged)) {
        Tell(SharedLines(options, files, *conflicts, target) + "trelo-cli: " + std::to_string(conflicts->size()) +
             (conflicts->size() == 1 ? " address is" : " addresses are") +
             " given other meanings by the files: nothing is written\n");
        return 1;
    }
    const auto& result = std::get<ets::MergedFiles>(merged);
    if (!options.quiet) {
        std::string notes;
        for (const ets::RenamedRange& range : result.renamed) {
            notes += ForTerminal(NameOf(options.etsFiles[range.file])) + ": " + ets::GroupLabel(range.bounds, target) +
                     " \"" + ForTerminal(range.name) + "\" is written as \"" + ForTerminal(range.keptName) +
                     "\", its name in " + ForTerminal(NameOf(options.etsFiles[range.keptFile])) + "\n";
        }
        Tell(notes);
    }
    // The groups the target has no place for are each file's own: named as
    // writing that file alone names them.
    for (std::size_t f = 0; f < files.files.size() && !options.quiet; ++f) {
        NameDropped(NameOf(options.etsFiles[f]), WriteAs(options, files, *files.files[f], target).dropped, false);
    }
    const ets::ConvertedFile written = WriteAs(options, files, result.file, target);
    NameTypeless("trelo-cli", result.file, target,
                 options.fillTypes ? ets::WrittenTypes::Filled : ets::WrittenTypes::Own);
    return Deliver(options, written.text);
}

}  // namespace

int RunEtsMode(const Options& options) {
    if (const auto refused = RefuseClashingFiles(options)) return *refused;
    if (options.check) return Check(options);
    if (options.etsFiles.size() == 1) return RunOne(options);
    if (WritesFile(options)) return Merge(options);
    return ListSeveral(options);
}

}  // namespace trelo::cli
