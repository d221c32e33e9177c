#include "ets/csv_export.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/numbers.h"
#include "ets/address_text.h"
#include "ets/group_levels.h"
#include "ets/text_encoding.h"

namespace trelo::ets {

namespace {

enum class Layout { OneOne, ThreeOne, ThreeThree };

// Where a layout keeps what: the name columns by level (main, middle, sub;
// 1/1 has one for all), the address columns (one, or three in 3/3), then the
// flags, the description and the datapoint type.
struct Columns {
    std::array<std::size_t, 3> names;
    std::array<std::size_t, 3> address;
    std::size_t addressCount;
    std::size_t central;
    std::size_t unfiltered;
    std::size_t description;
    std::size_t dpt;
};

constexpr Columns kOneOne{{0, 0, 0}, {1, 0, 0}, 1, 2, 3, 4, 5};
constexpr Columns kThreeOne{{0, 1, 2}, {3, 0, 0}, 1, 4, 5, 6, 7};
constexpr Columns kThreeThree{{0, 1, 2}, {3, 4, 5}, 3, 6, 7, 8, 9};

const Columns& ColumnsOf(Layout layout) {
    switch (layout) {
        case Layout::OneOne: return kOneOne;
        case Layout::ThreeOne: return kThreeOne;
        case Layout::ThreeThree: break;
    }
    return kThreeThree;
}

std::string_view LayoutName(Layout layout) {
    switch (layout) {
        case Layout::OneOne: return "1/1";
        case Layout::ThreeOne: return "3/1";
        case Layout::ThreeThree: break;
    }
    return "3/3";
}

struct Cell {
    std::size_t begin = 0;  // the field's bytes, quotes included
    std::size_t end = 0;
    bool quoted = false;
    std::string value;  // unquoted, "" read as "
};

struct Record {
    std::size_t line = 0;
    std::size_t begin = 0;
    std::size_t next = 0;  // after the line end
    std::vector<Cell> cells;
};

struct Dialect {
    std::size_t bodyStart = 0;
    char separator = ',';
    bool quoted = true;
    std::string_view lineEnd = "\r\n";
    bool utf8 = true;
    Layout layout = Layout::OneOne;
    std::size_t fieldCount = 0;
};

// The fields of the first line with `separator` between them, and where the
// first separator stands. As in the tokenizer, a quote opens a quoted field
// only at the start of a field; within one, two quotes stand for one.
struct FirstLineSplit {
    std::size_t fields = 1;
    std::size_t firstSeparator = std::string_view::npos;
};

FirstLineSplit SplitFirstLine(std::string_view text, std::size_t start, char separator) {
    FirstLineSplit split;
    bool fieldStart = true;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (fieldStart && c == '"') {
            for (++i; i < text.size(); ++i) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            fieldStart = false;
        } else if (c == separator) {
            ++split.fields;
            split.firstSeparator = std::min(split.firstSeparator, i);
            fieldStart = true;
        } else if (c == '\n') {
            break;
        } else {
            fieldStart = false;
        }
    }
    return split;
}

// Each layout with and without the "Security" column that ETS 5.7 and later add.
std::optional<Layout> LayoutOfFieldCount(std::size_t count) {
    switch (count) {
        case 6: case 7: return Layout::OneOne;
        case 8: case 9: return Layout::ThreeOne;
        case 10: case 11: return Layout::ThreeThree;
        default: return std::nullopt;
    }
}

// Of tab, ";" and ",", the one that splits the first line into the fields of
// a layout; when two do, or none, the one that comes first. A name may hold
// another of them unquoted, so coming first alone does not decide.
std::optional<char> FindSeparator(std::string_view text, std::size_t start) {
    std::optional<char> found;
    bool foundFits = false;
    std::size_t foundAt = std::string_view::npos;
    for (const char separator : {'\t', ';', ','}) {
        const FirstLineSplit split = SplitFirstLine(text, start, separator);
        if (split.firstSeparator == std::string_view::npos) {
            continue;
        }
        const bool fits = LayoutOfFieldCount(split.fields).has_value();
        if (!found || (fits && !foundFits) || (fits == foundFits && split.firstSeparator < foundAt)) {
            found = separator;
            foundFits = fits;
            foundAt = split.firstSeparator;
        }
    }
    return found;
}

class Tokenizer {
public:
    Tokenizer(std::string_view text, std::size_t start, char separator)
        : text_(text), pos_(start), separator_(separator) {}

    // The next record, skipping empty lines; nothing at the end or on an error.
    std::optional<Record> Next(FileErrors& errors) {
        while (pos_ < text_.size() && (text_[pos_] == '\n' || text_.substr(pos_, 2) == "\r\n")) {
            pos_ += text_[pos_] == '\n' ? 1 : 2;
            ++line_;
        }
        if (pos_ >= text_.size()) {
            return std::nullopt;
        }
        Record record;
        record.line = line_;
        record.begin = pos_;
        for (;;) {
            Cell cell;
            cell.begin = pos_;
            if (pos_ < text_.size() && text_[pos_] == '"') {
                cell.quoted = true;
                if (!ReadQuoted(cell.value)) {
                    errors.push_back({record.line, "a quoted field is not closed"});
                    pos_ = text_.size();
                    return std::nullopt;
                }
            } else {
                while (pos_ < text_.size() && text_[pos_] != separator_ && text_[pos_] != '\n' &&
                       text_.substr(pos_, 2) != "\r\n") {
                    ++pos_;
                }
                cell.value = std::string(text_.substr(cell.begin, pos_ - cell.begin));
            }
            cell.end = pos_;
            record.cells.push_back(std::move(cell));
            if (pos_ >= text_.size()) {
                record.next = pos_;
                return record;
            }
            if (text_[pos_] == separator_) {
                ++pos_;
                continue;
            }
            if (text_[pos_] == '\n' || text_.substr(pos_, 2) == "\r\n") {
                pos_ += text_[pos_] == '\n' ? 1 : 2;
                ++line_;
                record.next = pos_;
                return record;
            }
            errors.push_back({record.line, "text after the closing quote of field " +
                                               std::to_string(record.cells.size())});
            SkipLine();
            record.next = pos_;
            record.cells.clear();
            return record;
        }
    }

private:
    bool ReadQuoted(std::string& value) {
        ++pos_;
        for (;;) {
            const std::size_t quote = text_.find('"', pos_);
            if (quote == std::string_view::npos) {
                return false;
            }
            const std::string_view piece = text_.substr(pos_, quote - pos_);
            for (const char c : piece) {
                line_ += c == '\n' ? 1 : 0;
            }
            value += piece;
            pos_ = quote + 1;
            if (pos_ < text_.size() && text_[pos_] == '"') {
                value += '"';
                ++pos_;
                continue;
            }
            return true;
        }
    }

    void SkipLine() {
        const std::size_t newline = text_.find('\n', pos_);
        pos_ = newline == std::string_view::npos ? text_.size() : newline + 1;
        ++line_;
    }

    std::string_view text_;
    std::size_t pos_;
    std::size_t line_ = 1;
    char separator_;
};

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool IsHeader(const Record& record, Layout layout) {
    static constexpr std::array<std::string_view, 2> kOneOneNames{"Group name", "Address"};
    static constexpr std::array<std::string_view, 4> kThreeOneNames{"Main", "Middle", "Sub", "Address"};
    static constexpr std::array<std::string_view, 6> kThreeThreeNames{"Main", "Middle", "Sub",
                                                                      "Main", "Middle", "Sub"};
    const auto starts = [&record](const auto& names) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i >= record.cells.size() || !EqualIgnoringCase(record.cells[i].value, names[i])) {
                return false;
            }
        }
        return true;
    };
    switch (layout) {
        case Layout::OneOne: return starts(kOneOneNames);
        case Layout::ThreeOne: return starts(kThreeOneNames);
        case Layout::ThreeThree: break;
    }
    return starts(kThreeThreeNames);
}

enum class RowKind { Address, MainGroup, MiddleGroup };

struct Row {
    std::size_t record = 0;
    RowKind kind = RowKind::Address;
    std::uint16_t value = 0;  // the address, or the first address of the group
    std::optional<AddressStyle> style;  // what the row says of the file's style
    std::string address;  // as the file writes it, 3/3 joined with slashes
};

// A main or middle group number: digits only, within its level.
std::optional<std::uint16_t> ReadGroupPart(std::string_view text, unsigned highest) {
    const auto read = ReadAddressIn(text, AddressStyle::Free);
    if (!read.value || *read.value > highest) {
        return std::nullopt;
    }
    return read.value;
}

std::string OutOfRange(std::string_view text, AddressStyle style) {
    std::string what = "address " + std::string(text) + " is out of range for " + std::string(StyleName(style));
    switch (style) {
        case AddressStyle::ThreeLevel: return what + " (0/0/0 to 31/7/255)";
        case AddressStyle::TwoLevel: return what + " (0/0 to 31/2047)";
        case AddressStyle::Free: break;
    }
    return what + " (0 to 65535)";
}

std::optional<Row> ClassifyAddressText(std::string_view text, std::size_t line, FileErrors& errors) {
    Row row;
    row.address = std::string(text);
    const auto refuse = [&](std::string what) {
        errors.push_back({line, std::move(what)});
        return std::nullopt;
    };
    if (text.ends_with("/-/-")) {
        const auto main = ReadGroupPart(text.substr(0, text.size() - 4), 31);
        if (!main) {
            return refuse("\"" + row.address + "\" is no main group");
        }
        row.kind = RowKind::MainGroup;
        row.value = static_cast<std::uint16_t>(*main << 11);
        row.style = AddressStyle::ThreeLevel;
        return row;
    }
    if (text.ends_with("/-")) {
        const std::string_view groups = text.substr(0, text.size() - 2);
        const std::size_t slash = groups.find('/');
        if (slash == std::string_view::npos) {
            const auto main = ReadGroupPart(groups, 31);
            if (!main) {
                return refuse("\"" + row.address + "\" is no main group");
            }
            row.kind = RowKind::MainGroup;
            row.value = static_cast<std::uint16_t>(*main << 11);
            row.style = AddressStyle::TwoLevel;
            return row;
        }
        const auto main = ReadGroupPart(groups.substr(0, slash), 31);
        const auto middle = ReadGroupPart(groups.substr(slash + 1), 7);
        if (!main || !middle) {
            return refuse("\"" + row.address + "\" is no middle group");
        }
        row.kind = RowKind::MiddleGroup;
        row.value = static_cast<std::uint16_t>((*main << 11) | (*middle << 8));
        row.style = AddressStyle::ThreeLevel;
        return row;
    }
    const auto style = StyleOfText(text);
    if (!style) {
        return refuse("\"" + row.address + "\" is no group address");
    }
    const auto read = ReadAddressIn(text, *style);
    if (!read.value) {
        return refuse(read.problem == AddressProblem::OutOfRange ? OutOfRange(text, *style)
                                                                  : "\"" + row.address + "\" is no group address");
    }
    row.value = *read.value;
    row.style = style;
    return row;
}

// 3/3: main, middle and sub in three fields, empty for the levels a row lacks.
std::optional<Row> ClassifySplitAddress(const std::array<std::string_view, 3>& parts, std::size_t line,
                                        FileErrors& errors) {
    const bool main = !parts[0].empty();
    const bool middle = !parts[1].empty();
    const bool sub = !parts[2].empty();
    if (main && !middle && !sub) {
        const auto number = ReadGroupPart(parts[0], 31);
        if (!number) {
            errors.push_back({line, "\"" + std::string(parts[0]) + "\" is no main group"});
            return std::nullopt;
        }
        // A main group row looks the same in 3-level and 2-level.
        return Row{0, RowKind::MainGroup, static_cast<std::uint16_t>(*number << 11), std::nullopt,
                   std::string(parts[0])};
    }
    std::string text;
    if (main && middle && sub) {
        text = std::string(parts[0]) + "/" + std::string(parts[1]) + "/" + std::string(parts[2]);
    } else if (main && middle) {
        text = std::string(parts[0]) + "/" + std::string(parts[1]) + "/-";
    } else if (main && sub) {
        text = std::string(parts[0]) + "/" + std::string(parts[2]);
    } else if (!main && !middle && sub) {
        text = std::string(parts[2]);
    } else {
        errors.push_back({line, "no group address in fields 4 to 6"});
        return std::nullopt;
    }
    return ClassifyAddressText(text, line, errors);
}

bool IsTrue(std::string_view cell) {
    return !cell.empty() && !EqualIgnoringCase(cell, "false") && cell != "0";
}

struct ParsedCsv {
    Dialect dialect;
    std::vector<Record> records;  // data records only, the header left out
    std::vector<Row> rows;        // one per record
    AddressStyle style = AddressStyle::ThreeLevel;
    std::size_t styleLine = 0;
};

std::variant<ParsedCsv, FileErrors> Parse(std::string_view text) {
    ParsedCsv parsed;
    Dialect& dialect = parsed.dialect;
    if (text.starts_with(kUtf8ByteOrderMark)) {
        dialect.bodyStart = kUtf8ByteOrderMark.size();
    }
    dialect.utf8 = IsValidUtf8(text);
    const auto notExport = [](std::string what) {
        return FileErrors{{std::nullopt, "not an ETS group-address export: " + std::move(what)}};
    };
    const auto separator = FindSeparator(text, dialect.bodyStart);
    if (!separator) {
        return notExport("its first line has no tab, \";\" or \",\" between fields");
    }
    dialect.separator = *separator;

    FileErrors errors;
    Tokenizer tokenizer(text, dialect.bodyStart, dialect.separator);
    std::optional<Record> first = tokenizer.Next(errors);
    if (!first) {
        return errors.empty() ? notExport("it holds no line") : errors;
    }
    const auto layout = LayoutOfFieldCount(first->cells.size());
    if (!layout) {
        return notExport("its first line has " + std::to_string(first->cells.size()) +
                         " fields, where the layouts 1/1, 3/1 and 3/3 have 6 to 11");
    }
    dialect.layout = *layout;
    dialect.fieldCount = first->cells.size();
    dialect.quoted = first->cells.front().quoted;
    if (first->next >= 2 && text.substr(first->next - 2, 2) == "\r\n") {
        dialect.lineEnd = "\r\n";
    } else if (first->next >= 1 && text[first->next - 1] == '\n') {
        dialect.lineEnd = "\n";
    }
    if (!IsHeader(*first, dialect.layout)) {
        parsed.records.push_back(std::move(*first));
    }
    while (auto record = tokenizer.Next(errors)) {
        parsed.records.push_back(std::move(*record));
    }

    const Columns& columns = ColumnsOf(dialect.layout);
    std::vector<Record> good;
    good.reserve(parsed.records.size());
    for (auto& record : parsed.records) {
        if (record.cells.empty()) {
            continue;  // refused by the tokenizer
        }
        if (record.cells.size() != dialect.fieldCount) {
            errors.push_back({record.line, std::to_string(record.cells.size()) + " fields where this " +
                                               std::string(LayoutName(dialect.layout)) + " export has " +
                                               std::to_string(dialect.fieldCount)});
            continue;
        }
        std::optional<Row> row;
        if (columns.addressCount == 3) {
            row = ClassifySplitAddress({record.cells[3].value, record.cells[4].value, record.cells[5].value},
                                       record.line, errors);
        } else {
            row = ClassifyAddressText(record.cells[columns.address[0]].value, record.line, errors);
        }
        if (row) {
            row->record = good.size();
            parsed.rows.push_back(std::move(*row));
            good.push_back(std::move(record));
        }
    }
    parsed.records = std::move(good);

    for (const Row& row : parsed.rows) {
        if (row.style) {
            parsed.style = *row.style;
            parsed.styleLine = parsed.records[row.record].line;
            break;
        }
    }
    std::vector<std::uint32_t> firstLine(65536, 0);
    for (const Row& row : parsed.rows) {
        const std::size_t line = parsed.records[row.record].line;
        if (row.style && *row.style != parsed.style) {
            errors.push_back({line, "\"" + row.address + "\" is " + std::string(StyleName(*row.style)) +
                                        ", but this export is " + std::string(StyleName(parsed.style)) +
                                        " (line " + std::to_string(parsed.styleLine) + ")"});
            continue;
        }
        if (row.kind != RowKind::Address) {
            continue;
        }
        if (firstLine[row.value] != 0) {
            errors.push_back({line, "address " + row.address + " is used twice (first on line " +
                                        std::to_string(firstLine[row.value]) + ")"});
            continue;
        }
        firstLine[row.value] = static_cast<std::uint32_t>(line);
    }
    if (!errors.empty()) {
        return errors;
    }
    return parsed;
}

std::string Decoded(const Dialect& dialect, const std::string& value) {
    return dialect.utf8 ? value : Windows1252ToUtf8(value);
}

// Group rows name their group in the column of their level; 1/1 has one.
const std::string& NameOf(const Record& record, const Columns& columns, RowKind kind) {
    const std::size_t level = kind == RowKind::MainGroup ? 0 : kind == RowKind::MiddleGroup ? 1 : 2;
    return record.cells[columns.names[level]].value;
}

// The address fields that `value` gets in `style`: one text, or three in 3/3.
std::array<std::string, 3> AddressFields(RowKind kind, std::uint16_t value, AddressStyle style, bool split) {
    const std::string main = DecimalText(value >> 11);
    const std::string middle = DecimalText((value >> 8) & 7);
    switch (kind) {
        case RowKind::MainGroup:
            if (split) {
                return {main, "", ""};
            }
            return {main + (style == AddressStyle::ThreeLevel ? "/-/-" : "/-"), "", ""};
        case RowKind::MiddleGroup:
            if (split) {
                return {main, middle, ""};
            }
            return {main + "/" + middle + "/-", "", ""};
        case RowKind::Address: break;
    }
    if (!split) {
        return {AddressTextIn(value, style), "", ""};
    }
    switch (style) {
        case AddressStyle::ThreeLevel: return {main, middle, DecimalText(value & 0xFF)};
        case AddressStyle::TwoLevel: return {main, "", DecimalText(value & 0x7FF)};
        case AddressStyle::Free: break;
    }
    return {"", "", DecimalText(value)};
}

void AppendField(std::string& out, bool quoted, std::string_view value) {
    if (quoted) {
        out += '"';
        out += value;
        out += '"';
    } else {
        out += value;
    }
}

class CsvWriter {
public:
    CsvWriter(std::string_view text, const ParsedCsv& parsed, AddressStyle target)
        : text_(text), parsed_(parsed), columns_(ColumnsOf(parsed.dialect.layout)), target_(target) {
        out_.reserve(text.size() + text.size() / 4);
    }

    ConvertedFile Write() {
        for (const Row& row : parsed_.rows) {
            const Record& record = parsed_.records[row.record];
            out_ += text_.substr(copied_, record.begin - copied_);
            copied_ = record.begin;
            if (row.kind == RowKind::Address) {
                WriteAddress(row, record);
            } else {
                WriteGroup(row, record);
            }
        }
        out_ += text_.substr(copied_);
        return {std::move(out_), std::move(dropped_)};
    }

private:
    void WriteAddress(const Row& row, const Record& record) {
        const auto groups = GroupsOf(row.value, target_);
        for (std::size_t level = 0; level < groups.size(); ++level) {
            EnsureGroup(level == 0 ? RowKind::MainGroup : RowKind::MiddleGroup, groups[level]);
        }
        WriteRecord(record, AddressFields(RowKind::Address, row.value, target_, columns_.addressCount == 3));
    }

    void WriteGroup(const Row& row, const Record& record) {
        const Span span = row.kind == RowKind::MainGroup ? MainSpan(row.value) : MiddleSpan(row.value);
        if (!KeepsGroup(span, parsed_.style, target_)) {
            const std::string name = Decoded(parsed_.dialect, NameOf(record, columns_, row.kind));
            dropped_.push_back({record.line, DroppedGroupMessage(span, name, parsed_.style, target_)});
            copied_ = record.next;
            return;
        }
        if (row.kind == RowKind::MiddleGroup) {
            EnsureGroup(RowKind::MainGroup, MainSpan(row.value));
            middle_ = span;
        } else {
            main_ = span;
            middle_.reset();
        }
        WriteRecord(record, AddressFields(row.kind, row.value, target_, columns_.addressCount == 3));
    }

    // Adds an empty-named group row unless the rows above already open `span`.
    void EnsureGroup(RowKind kind, Span span) {
        std::optional<Span>& current = kind == RowKind::MainGroup ? main_ : middle_;
        if (current == span) {
            return;
        }
        current = span;
        if (kind == RowKind::MainGroup) {
            middle_.reset();
        }
        const auto fields = AddressFields(kind, span.start, target_, columns_.addressCount == 3);
        const Dialect& dialect = parsed_.dialect;
        for (std::size_t i = 0; i < dialect.fieldCount; ++i) {
            if (i > 0) {
                out_ += dialect.separator;
            }
            std::string_view value;
            for (std::size_t k = 0; k < columns_.addressCount; ++k) {
                if (columns_.address[k] == i) {
                    value = fields[k];
                }
            }
            AppendField(out_, dialect.quoted, value);
        }
        out_ += dialect.lineEnd;
    }

    // The record as it was, with its address fields replaced, quoted as before.
    void WriteRecord(const Record& record, const std::array<std::string, 3>& fields) {
        for (std::size_t k = 0; k < columns_.addressCount; ++k) {
            const Cell& cell = record.cells[columns_.address[k]];
            out_ += text_.substr(copied_, cell.begin - copied_);
            AppendField(out_, cell.quoted, fields[k]);
            copied_ = cell.end;
        }
        out_ += text_.substr(copied_, record.next - copied_);
        copied_ = record.next;
    }

    std::string_view text_;
    const ParsedCsv& parsed_;
    const Columns& columns_;
    AddressStyle target_;
    std::string out_;
    std::vector<FileError> dropped_;
    std::size_t copied_ = 0;
    std::optional<Span> main_;
    std::optional<Span> middle_;
};

}  // namespace

ReadResult ReadCsvExport(std::string_view bytes) {
    auto parsedOrErrors = Parse(bytes);
    if (auto* errors = std::get_if<FileErrors>(&parsedOrErrors)) {
        return std::move(*errors);
    }
    const ParsedCsv& parsed = std::get<ParsedCsv>(parsedOrErrors);
    const Dialect& dialect = parsed.dialect;
    const Columns& columns = ColumnsOf(dialect.layout);
    GroupAddressFile file;
    file.style = parsed.style;
    file.addresses.reserve(parsed.rows.size());
    std::optional<std::string> mainName;
    std::optional<std::string> middleName;
    for (const Row& row : parsed.rows) {
        const Record& record = parsed.records[row.record];
        if (row.kind == RowKind::MainGroup) {
            mainName = Decoded(dialect, NameOf(record, columns, row.kind));
            middleName.reset();
            continue;
        }
        if (row.kind == RowKind::MiddleGroup) {
            middleName = Decoded(dialect, NameOf(record, columns, row.kind));
            continue;
        }
        GroupAddress address;
        address.address = row.address;
        address.value = row.value;
        address.name = Decoded(dialect, NameOf(record, columns, row.kind));
        const std::string& dpt = record.cells[columns.dpt].value;
        if (!dpt.empty()) {
            address.dpt = Decoded(dialect, dpt);
        }
        address.description = Decoded(dialect, record.cells[columns.description].value);
        address.central = IsTrue(record.cells[columns.central].value);
        address.unfiltered = IsTrue(record.cells[columns.unfiltered].value);
        for (const auto* name : {&mainName, &middleName}) {
            if (*name) {
                address.ranges.push_back(**name);
            }
        }
        address.line = record.line;
        file.addresses.push_back(std::move(address));
    }
    return file;
}

ConvertResult ConvertCsvExport(std::string_view bytes, AddressStyle target) {
    auto parsedOrErrors = Parse(bytes);
    if (auto* errors = std::get_if<FileErrors>(&parsedOrErrors)) {
        return std::move(*errors);
    }
    const ParsedCsv& parsed = std::get<ParsedCsv>(parsedOrErrors);
    if (parsed.style == target) {
        return ConvertedFile{std::string(bytes), {}};
    }
    return CsvWriter(bytes, parsed, target).Write();
}

}  // namespace trelo::ets
