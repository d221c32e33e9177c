#include "cli/output.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "cli/windows_console.h"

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

RecordPrinter::RecordPrinter(std::FILE* stream, Format format)
    : stream_(stream), format_(format), buffer_(2 * kFlushThreshold, '\0') {}

void RecordPrinter::Print(const Record& record) {
    // Every text shown is made of the input's own characters, digits, slashes
    // and the fixed German texts, so when the input needs no escaping neither
    // does any field, and the fields are written straight into the buffer.
    if (format_ == Format::Table) {
        PrintTableLine(record, IsPlainCell(record.input));
    } else {
        PrintJsonObject(record, IsPlainJson(record.input));
    }
    if (used_ >= kFlushThreshold) Flush();
}

void RecordPrinter::Flush() {
    if (used_ == 0) return;
    if (WriteIfConsole(stream_, {buffer_.data(), used_}) == ConsoleWrite::NotAConsole) {
        std::fwrite(buffer_.data(), 1, used_, stream_);
        std::fflush(stream_);
    }
    used_ = 0;
}

char* RecordPrinter::Room(std::size_t length) {
    if (buffer_.size() - used_ < length) {
        Flush();
        if (buffer_.size() < length) buffer_.resize(length);
    }
    return buffer_.data() + used_;
}

void RecordPrinter::Put(std::string_view text) {
    char* out = Room(text.size());
    Commit(std::copy(text.begin(), text.end(), out));
}

void RecordPrinter::PutField(const Record& record, DisplayField field, bool plain) {
    if (plain) {
        char* out = Room(DisplayTextBound(record.input));
        Commit(out + WriteDisplayText(out, field, record.input, record.evaluation));
        return;
    }
    scratch_.clear();
    AppendDisplayText(scratch_, field, record.input, record.evaluation);
    std::string escaped;
    if (format_ == Format::Table) {
        AppendEscapedCell(escaped, scratch_);
    } else {
        AppendJsonString(escaped, scratch_);
    }
    Put(escaped);
}

void RecordPrinter::PrintTableLine(const Record& record, bool plain) {
    if (record.outcome() == Outcome::Unchanged) {
        Put("-\t-\t-\t");
        if (plain) {
            Put(record.input);
        } else {
            std::string escaped;
            AppendEscapedCell(escaped, record.input);
            Put(escaped);
        }
        Put(" (unchanged)\n");
        return;
    }
    if (plain) {
        // The whole line in one go: four fields, three tabs and the line feed.
        char* const start = Room(4 * DisplayTextBound(record.input) + 4);
        char* out = start;
        for (const DisplayField field : {DisplayField::Hex, DisplayField::TwoLevel, DisplayField::ThreeLevel}) {
            out += WriteDisplayText(out, field, record.input, record.evaluation);
            *out++ = '\t';
        }
        out += WriteDisplayText(out, DisplayField::Message, record.input, record.evaluation);
        *out++ = '\n';
        Commit(out);
        return;
    }
    PutField(record, DisplayField::Hex, false);
    Put("\t");
    PutField(record, DisplayField::TwoLevel, false);
    Put("\t");
    PutField(record, DisplayField::ThreeLevel, false);
    Put("\t");
    PutField(record, DisplayField::Message, false);
    Put("\n");
}

void RecordPrinter::PrintJsonObject(const Record& record, bool plain) {
    Put("{\"input\":");
    if (plain) {
        Put("\"");
        Put(record.input);
        Put("\"");
    } else {
        std::string quoted;
        AppendJsonString(quoted, record.input);
        Put(quoted);
    }
    Put(",\"notation\":\"");
    Put(NotationName(record.evaluation.notation));
    Put("\",\"outcome\":\"");
    Put(OutcomeName(record.outcome()));
    Put("\"");
    for (const auto& [key, field] : {std::pair{",\"hex\":", DisplayField::Hex},
                                     std::pair{",\"two_level\":", DisplayField::TwoLevel},
                                     std::pair{",\"three_level\":", DisplayField::ThreeLevel},
                                     std::pair{",\"message\":", DisplayField::Message}}) {
        Put(key);
        if (record.outcome() == Outcome::Unchanged) {
            Put("null");
        } else if (plain) {
            Put("\"");
            PutField(record, field, true);
            Put("\"");
        } else {
            PutField(record, field, false);
        }
    }
    Put("}\n");
}

}  // namespace trelo::cli
