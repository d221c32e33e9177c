#include "ets/csv_export_writer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/address_writers.h"
#include "ets/address_text.h"
#include "ets/group_levels.h"
#include "ets/group_transform.h"
#include "ets/prefault.h"

namespace trelo::ets {

namespace {

constexpr std::string_view kHeader =
    "\"Group name\"\t\"Address\"\t\"Central\"\t\"Unfiltered\"\t\"Description\"\t\"DatapointType\"\t\"Security\"\r\n";
// What a group row holds after its name and address: no flags, no
// description, no type, and the Security that ETS gives every group.
constexpr std::string_view kGroupRowEnd = "\t\"\"\t\"\"\t\"\"\t\"\"\t\"Auto\"\r\n";

class RowWriter {
public:
    explicit RowWriter(std::string& out) : out_(out) {}

    // A quote inside a field is doubled; tabs and line ends stay as they are
    // inside the quotes, where every CSV reader (and ETS) takes them as text.
    void Field(std::string_view text) {
        out_ += '"';
        while (!text.empty()) {
            const std::size_t quote = text.find('"');
            if (quote == std::string_view::npos) {
                out_ += text;
                break;
            }
            out_.append(text.data(), quote + 1);
            out_ += '"';
            text.remove_prefix(quote + 1);
        }
        out_ += '"';
    }

    void Address(std::uint16_t value, AddressStyle style) {
        char text[16];
        char* end = WriteAddressTextIn(text, value, style);
        out_ += '"';
        out_.append(text, static_cast<std::size_t>(end - text));
        out_ += '"';
    }

    void Tab() { out_ += '\t'; }
    void Raw(std::string_view text) { out_ += text; }

private:
    std::string& out_;
};

// "1/-/-", "1/-" or "1/2/-": the address column of a group row.
std::string GroupRowAddress(Span group, GroupLevel level, AddressStyle style) {
    const std::string main = std::to_string(group.start >> 11);
    if (level == GroupLevel::Main) return main + (style == AddressStyle::ThreeLevel ? "/-/-" : "/-");
    return main + "/" + std::to_string((group.start >> 8) & 7) + "/-";
}

void WriteAddressRow(RowWriter& rows, const GroupAddress& address, AddressStyle style, WrittenTypes types) {
    rows.Field(address.name);
    rows.Tab();
    rows.Address(address.value, style);
    rows.Raw(address.central ? "\t\"x\"" : "\t\"\"");
    rows.Raw(address.unfiltered ? "\t\"x\"\t" : "\t\"\"\t");
    rows.Field(address.description);
    rows.Tab();
    const auto& type = WrittenTypeOf(address, types);
    rows.Field(type ? std::string_view(*type) : std::string_view());
    rows.Tab();
    rows.Field(address.security ? std::string_view(*address.security) : std::string_view("Auto"));
    rows.Raw("\r\n");
}

// Each planned group's row before what it holds. Free holds any range, and
// a range with the bounds of a main or middle group gets that group's row,
// in the form of the file's own style (3-level for a free one), as a
// converted CSV export keeps its rows.
class CsvTreeWriter {
public:
    CsvTreeWriter(const GroupAddressFile& file, const ModelPlan& planned, AddressStyle target, WrittenTypes types,
                  std::string& out, std::vector<FileError>& notes)
        : file_(file),
          planned_(planned),
          target_(target),
          rowForm_(target != AddressStyle::Free ? target
                   : file.style != AddressStyle::Free ? file.style
                                                      : AddressStyle::ThreeLevel),
          types_(types),
          rows_(out),
          notes_(notes) {}

    void WriteTree() {
        for (const std::size_t top : planned_.plan.topRanges) WriteRange(top);
        for (const std::size_t top : planned_.plan.topAddresses) WriteAddress(top);
    }

    void WriteAddress(std::size_t index) { WriteAddressRow(rows_, file_.addresses[index], target_, types_); }

private:
    void WriteRange(std::size_t index) {
        const PlannedRange& range = planned_.plan.ranges[index];
        if (const auto level = LevelIn(range.bounds, rowForm_)) {
            rows_.Field(planned_.NameOf(index));
            rows_.Tab();
            rows_.Field(GroupRowAddress(*GroupOfRange(range.bounds, rowForm_), *level, rowForm_));
            rows_.Raw(kGroupRowEnd);
        } else {
            // A free range, or one that the plan keeps in the file's own
            // style without its being a group there: no row can say it.
            notes_.push_back({std::nullopt, GroupLabel(range.bounds, rowForm_) + " \"" +
                                                std::string(planned_.NameOf(index)) +
                                                "\" is not written: a CSV export has rows for main and middle "
                                                "groups only (an XML export keeps every range)"});
        }
        for (const std::size_t inner : range.ranges) WriteRange(inner);
        for (const std::size_t address : range.addresses) WriteAddress(address);
    }

    const GroupAddressFile& file_;
    const ModelPlan& planned_;
    AddressStyle target_;
    AddressStyle rowForm_;  // the style whose group rows are written
    WrittenTypes types_;
    RowWriter rows_;
    std::vector<FileError>& notes_;
};

}  // namespace

ConvertedFile WriteCsvExport(const GroupAddressFile& file, AddressStyle target, WrittenTypes types) {
    ConvertedFile result;
    std::string& out = result.text;
    // About 80 bytes a row: room for the whole file at once spares copying it as it grows.
    out.reserve(kHeader.size() + file.addresses.size() * 96 + 288 * 64);
    AdviseHugePages(out.data(), out.capacity());
    out += kHeader;
    const ModelPlan planned = PlanModelGroups(file, target);
    result.dropped = DroppedRangeNotes(planned, file.style, target);
    CsvTreeWriter(file, planned, target, types, out, result.dropped).WriteTree();
    return result;
}

}  // namespace trelo::ets
