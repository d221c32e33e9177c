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
void AppendTableCell(std::string& out, std::string_view text) {
    const bool plain = std::none_of(text.begin(), text.end(),
                                    [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\\'; });
    if (plain) {
        out += text;
        return;
    }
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
void AppendJsonString(std::string& out, std::string_view text) {
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
    });
    if (plain) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    out += nlohmann::json(std::string(text)).dump();
}

void AppendJsonTextOrNull(std::string& out, const std::optional<DisplayTexts>& texts,
                          std::string DisplayTexts::*field) {
    if (texts) {
        AppendJsonString(out, (*texts).*field);
    } else {
        out += "null";
    }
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

void RecordPrinter::Print(const Record& record) {
    if (format_ == Format::Table) {
        PrintTableLine(record);
    } else {
        PrintJsonObject(record);
    }
    if (buffer_.size() >= kFlushThreshold) Flush();
}

void RecordPrinter::Flush() {
    if (buffer_.empty()) return;
    std::fwrite(buffer_.data(), 1, buffer_.size(), stream_);
    std::fflush(stream_);
    buffer_.clear();
}

void RecordPrinter::PrintTableLine(const Record& record) {
    if (!record.texts) {
        buffer_ += "-\t-\t-\t";
        AppendTableCell(buffer_, record.input);
        buffer_ += " (unchanged)\n";
        return;
    }
    const DisplayTexts& texts = *record.texts;
    for (const std::string* cell : {&texts.HexText, &texts.TwoLevelText, &texts.ThreeLevelText}) {
        AppendTableCell(buffer_, *cell);
        buffer_ += '\t';
    }
    AppendTableCell(buffer_, texts.MessageText);
    buffer_ += '\n';
}

void RecordPrinter::PrintJsonObject(const Record& record) {
    buffer_ += "{\"input\":";
    AppendJsonString(buffer_, record.input);
    buffer_ += ",\"notation\":\"";
    buffer_ += NotationName(record.notation);
    buffer_ += "\",\"outcome\":\"";
    buffer_ += OutcomeName(record.outcome());
    buffer_ += "\",\"hex\":";
    AppendJsonTextOrNull(buffer_, record.texts, &DisplayTexts::HexText);
    buffer_ += ",\"two_level\":";
    AppendJsonTextOrNull(buffer_, record.texts, &DisplayTexts::TwoLevelText);
    buffer_ += ",\"three_level\":";
    AppendJsonTextOrNull(buffer_, record.texts, &DisplayTexts::ThreeLevelText);
    buffer_ += ",\"message\":";
    AppendJsonTextOrNull(buffer_, record.texts, &DisplayTexts::MessageText);
    buffer_ += "}\n";
}

}  // namespace trelo::cli
