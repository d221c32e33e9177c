#include "cli/output.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

namespace trelo::cli {
namespace {

constexpr std::size_t kFlushThreshold = 1 << 16;

// Table cells are separated by tabs and records by line breaks, so those two,
// the carriage return and the backslash that introduces the escapes are
// written as \t, \n, \r and \\.
bool IsPlainCell(std::string_view text) noexcept {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\\'; });
}

void AppendEscapedCell(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
}

// Most texts need no escaping at all and are quoted as they are; any other
// text goes through the JSON library's serializer.
bool IsPlainJson(std::string_view text) noexcept {
    return std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
    });
}

void AppendJsonString(std::string& out, std::string_view text) {
    if (IsPlainJson(text)) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    out += nlohmann::json(std::string(text)).dump();
}

std::string_view NotationName(NotationKind kind) noexcept {
    switch (kind) {
        case nkHex: return "hex";
        case nkTwoLevel: return "2-level";
        case nkThreeLevel: return "3-level";
        case nkInvalid: break;
    }
    return "invalid";
}

std::string_view OutcomeName(Outcome outcome) noexcept {
    switch (outcome) {
        case Outcome::Shown: return "shown";
        case Outcome::Refused: return "refused";
        case Outcome::Unchanged: break;
    }
    return "unchanged";
}

}  // namespace

RecordPrinter::RecordPrinter(std::FILE* stream, Format format) : stream_(stream), format_(format) {
    buffer_.reserve(kFlushThreshold + 4096);
}

void RecordPrinter::Print(const Record& record) {
    // Every text shown is made of the input's own characters, digits, slashes
    // and the fixed German texts, so when the input needs no escaping neither
    // does any field, and the fields are written straight into the buffer.
    if (format_ == Format::Table) {
        PrintTableLine(record, IsPlainCell(record.input));
    } else {
        PrintJsonObject(record, IsPlainJson(record.input));
    }
    if (buffer_.size() >= kFlushThreshold) Flush();
}

void RecordPrinter::Flush() {
    if (buffer_.empty()) return;
    std::fwrite(buffer_.data(), 1, buffer_.size(), stream_);
    std::fflush(stream_);
    buffer_.clear();
}

void RecordPrinter::AppendField(const Record& record, DisplayField field, bool plain) {
    if (plain) {
        AppendDisplayText(buffer_, field, record.input, record.evaluation);
        return;
    }
    scratch_.clear();
    AppendDisplayText(scratch_, field, record.input, record.evaluation);
    if (format_ == Format::Table) {
        AppendEscapedCell(buffer_, scratch_);
    } else {
        AppendJsonString(buffer_, scratch_);
    }
}

void RecordPrinter::PrintTableLine(const Record& record, bool plain) {
    if (record.outcome() == Outcome::Unchanged) {
        buffer_ += "-\t-\t-\t";
        if (plain) {
            buffer_ += record.input;
        } else {
            AppendEscapedCell(buffer_, record.input);
        }
        buffer_ += " (unchanged)\n";
        return;
    }
    AppendField(record, DisplayField::Hex, plain);
    buffer_ += '\t';
    AppendField(record, DisplayField::TwoLevel, plain);
    buffer_ += '\t';
    AppendField(record, DisplayField::ThreeLevel, plain);
    buffer_ += '\t';
    AppendField(record, DisplayField::Message, plain);
    buffer_ += '\n';
}

void RecordPrinter::PrintJsonObject(const Record& record, bool plain) {
    buffer_ += "{\"input\":";
    AppendJsonString(buffer_, record.input);
    buffer_ += ",\"notation\":\"";
    buffer_ += NotationName(record.evaluation.notation);
    buffer_ += "\",\"outcome\":\"";
    buffer_ += OutcomeName(record.outcome());
    buffer_ += '"';
    for (const auto& [key, field] : {std::pair{",\"hex\":", DisplayField::Hex},
                                     std::pair{",\"two_level\":", DisplayField::TwoLevel},
                                     std::pair{",\"three_level\":", DisplayField::ThreeLevel},
                                     std::pair{",\"message\":", DisplayField::Message}}) {
        buffer_ += key;
        if (record.outcome() == Outcome::Unchanged) {
            buffer_ += "null";
        } else if (plain) {
            buffer_ += '"';
            AppendField(record, field, true);
            buffer_ += '"';
        } else {
            AppendField(record, field, false);
        }
    }
    buffer_ += "}\n";
}

}  // namespace trelo::cli
