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
};

AddressRow<std::vector<std::string>> RowOf(const ets::GroupAddress& address) {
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
            address.objects};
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

int List(const ets::GroupAddressFile& file, bool json) {
    OutputBuffer out;
    for (const ets::GroupAddress& address : file.addresses) {
        PrintRow(out, RowOf(address), json);
        if (out.error() != 0) break;
    }
    return Finished(out);
}

// A project's addresses printed as the project is read: no model is kept.
class ProjectLister final : public ets::ProjectListener {
public:
    ProjectLister(bool json, std::string_view name) : json_(json), name_(name) {}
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
                                                                address.objects};
        PrintRow(out_, row, json_);
        return out_.error() == 0;
    }
    void Note(std::string_view note) override { Tell(ForTerminal(name_) + ": " + ForTerminal(note) + "\n"); }
    OutputBuffer& out() { return out_; }

private:
    bool json_;
    std::string_view name_;
    OutputBuffer out_;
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
    Tell(ForTerminal(name) + ": a " + FormatName(kind) + " export is written as " + FormatName(kind) + " only: " +
         ForTerminal(why) + " asks for " + FormatName(*asked) + " (a project can be written as either)\n");
    return 2;
}

}  // namespace

int RunEtsMode(const Options& options) {
    const std::string& path = *options.etsFile;
    const std::string name = path == "-" ? "standard input" : path;
    // The input is never written: an output that is the input itself is
    // refused before anything is read or written.
    if (options.outputFile && *options.outputFile != "-" && IsSameFile(path, *options.outputFile)) {
        Tell("trelo-cli: " + ForTerminal(*options.outputFile) + " is the input file itself; --output must name another\n");
        return 2;
    }
    if (path == "-" && options.passwordFile == "-") {
        Tell("trelo-cli: --ets - and --password-file - cannot both read standard input\n");
        return 2;
    }
    // Told from its first bytes where they can be read apart, and a zip from
    // its directory: a large file of another kind is then never read whole.
    const std::string start = FirstBytesOf(path, ets::kFirstBytes);
    if (const auto refused = RefuseOtherKind(name, start)) return *refused;
    if (path != "-" && ets::LooksLikeZip(start)) {
        if (const auto other = ets::ZipWithoutProjectAt(path)) {
            Tell(ForTerminal(name) + ": " + ForTerminal(*other) + "\n");
            return 2;
        }
    }
    WholeFile input;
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
    if (const auto refused = RefuseOtherKind(name, input.bytes())) return *refused;
    const std::optional<AddressStyle> target =
        options.toStyle ? ets::StyleNamed(*options.toStyle) : std::optional<AddressStyle>{};
    const ets::WrittenTypes types = options.fillTypes ? ets::WrittenTypes::Filled : ets::WrittenTypes::Own;

    switch (KindOf(input.bytes())) {
        case FileKind::Project: {
            if (!WritesFile(options)) {
                ProjectLister lister(options.json, name);
                if (const auto refusal = ListProjectFile(input.bytes(), name, options.passwordFile, lister)) {
                    Tell(ForTerminal(refusal->message) + "\n");
                    return 2;
                }
                return Finished(lister.out());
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
                return List(std::get<ets::GroupAddressFile>(read), options.json);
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

}  // namespace trelo::cli
