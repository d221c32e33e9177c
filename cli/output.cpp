#include "cli/output.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

#include "cli/output_stream.h"

namespace trelo::cli {
namespace {

constexpr std::size_t kFlushThreshold = 1 << 16;
// The most that one piece of a record takes in the buffer: a longer text is
// passed on in pieces, so that the buffer never grows.
constexpr std::size_t kRecordRoom = 1 << 16;
constexpr std::size_t kBufferSize = kFlushThreshold + kRecordRoom;
// The size of the pieces that a long JSON string is escaped in.
constexpr std::size_t kJsonPiece = 1 << 14;

// Table cells are separated by tabs and records by line breaks, and a text
// shown in a terminal must not move its cursor or clear its screen: every C0
// control character, DEL and the backslash that introduces the escapes are
// written as \t, \n, \r, \\ or \xNN. In a text that is not UTF-8, every byte
// outside ASCII is written as \xNN too, so that the line itself is UTF-8.
bool NeedsCellEscape(unsigned char c, bool escapeNonAscii) noexcept {
    return c < 0x20 || c == 0x7F || c == '\\' || (escapeNonAscii && c >= 0x80);
}

bool IsPlainCell(std::string_view text) noexcept {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return NeedsCellEscape(static_cast<unsigned char>(c), false); });
}

// Writes the escape of `c` to `out`, which has room for four characters.
char* WriteCellEscape(char* out, unsigned char c) noexcept {
    *out++ = '\\';
    switch (c) {
        case '\t': *out++ = 't'; return out;
        case '\n': *out++ = 'n'; return out;
        case '\r': *out++ = 'r'; return out;
        case '\\': *out++ = '\\'; return out;
        default: break;
    }
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    *out++ = 'x';
    *out++ = kDigits[c >> 4];
    *out++ = kDigits[c & 0xF];
    return out;
}

// Most texts need no escaping at all and are quoted as they are; any other
// text goes through the JSON library's serializer.
bool IsPlainJson(std::string_view text) noexcept {
    return std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
    });
}

bool IsContinuationByte(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of a first piece of `text` of at most `size` bytes that ends
// where a character starts, so that no UTF-8 sequence is cut in two.
std::size_t PieceLength(std::string_view text, std::size_t size) noexcept {
    if (text.size() <= size) return text.size();
    for (std::size_t cut = size; cut + 4 > size; --cut) {
        if (!IsContinuationByte(text[cut])) return cut;
    }
    return size;  // four continuation bytes in a row start no character anyway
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
        case Outcome::Unchanged: return "unchanged";
        case Outcome::NotStepped: return "not-stepped";
        case Outcome::NotUtf8: break;
    }
    return "not-utf-8";
}

bool ShowsFields(Outcome outcome) noexcept { return outcome == Outcome::Shown || outcome == Outcome::Refused; }

// What a record of a text that is not UTF-8 says about it.
std::string NotUtf8Note(const Record& record) {
    return std::string(record.origin) + " " + std::to_string(record.number) + ": not valid UTF-8";
}

}  // namespace

RecordPrinter::RecordPrinter(Format format) : format_(format), buffer_(new char[kBufferSize]) {}

void RecordPrinter::Print(const Record& record) {
    if (format_ == Format::Table) {
        PrintTableLine(record);
    } else {
        PrintJsonObject(record);
    }
    if (used_ >= kFlushThreshold) Flush();
}

bool RecordPrinter::Flush() {
    const std::size_t length = std::exchange(used_, 0);
    if (error_ == 0 && length != 0) error_ = WriteAll(Stream::Output, std::string_view(buffer_.get(), length));
    return error_ == 0;
}

char* RecordPrinter::Room(std::size_t length) {
    if (kBufferSize - used_ < length) Flush();
    return buffer_.get() + used_;
}

void RecordPrinter::Put(std::string_view text) {
    if (text.size() <= kBufferSize - used_) {
        std::memcpy(buffer_.get() + used_, text.data(), text.size());
        used_ += text.size();
        return;
    }
    while (!text.empty()) {
        if (used_ == kBufferSize) Flush();
        const std::size_t length = std::min(text.size(), kBufferSize - used_);
        std::memcpy(buffer_.get() + used_, text.data(), length);
        used_ += length;
        text.remove_prefix(length);
    }
}

void RecordPrinter::PutTableCell(std::string_view text, bool escapeNonAscii) {
    for (;;) {
        const auto special = std::find_if(text.begin(), text.end(), [escapeNonAscii](char c) {
            return NeedsCellEscape(static_cast<unsigned char>(c), escapeNonAscii);
        });
        const auto plainLength = static_cast<std::size_t>(special - text.begin());
        Put(text.substr(0, plainLength));
        if (plainLength == text.size()) return;
        Commit(WriteCellEscape(Room(4), static_cast<unsigned char>(*special)));
        text.remove_prefix(plainLength + 1);
    }
}

void RecordPrinter::PutJsonString(std::string_view text, bool plain) {
    Put("\"");
    if (plain) {
        Put(text);
    } else {
        // The serializer takes whole strings; escaped in pieces that end at
        // character boundaries the result is the same, and a long text is
        // never copied whole. Bytes that are not UTF-8 become U+FFFD.
        while (!text.empty()) {
            const std::size_t length = PieceLength(text, kJsonPiece);
            const std::string quoted = nlohmann::json(std::string(text.substr(0, length)))
                                           .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            Put(std::string_view(quoted).substr(1, quoted.size() - 2));
            text.remove_prefix(length);
        }
    }
    Put("\"");
}

void RecordPrinter::PutField(const Record& record, DisplayField field, bool plain) {
    const std::size_t bound = internal::DisplayTextBound(record.input);
    if (plain && bound + 2 <= kRecordRoom) {
        const bool quoted = format_ == Format::JsonLines;
        char* out = Room(bound + 2);
        if (quoted) *out++ = '"';
        out += internal::WriteDisplayText(out, field, record.input, record.evaluation);
        if (quoted) *out++ = '"';
        Commit(out);
        return;
    }
    // Room for the whole field at once: growing would hold the text twice.
    scratch_.clear();
    scratch_.reserve(bound);
    internal::AppendDisplayText(scratch_, field, record.input, record.evaluation);
    if (format_ == Format::Table) {
        PutTableCell(scratch_, false);
    } else {
        PutJsonString(scratch_, plain);
    }
    if (scratch_.capacity() > kRecordRoom) std::string().swap(scratch_);
}

void RecordPrinter::PrintTableLine(const Record& record) {
    if (!ShowsFields(record.outcome)) {
        Put("-\t-\t-\t");
        PutTableCell(record.input, !record.utf8);
        switch (record.outcome) {
            case Outcome::Unchanged: Put(" (unchanged)\n"); return;
            case Outcome::NotStepped: Put(" (not stepped)\n"); return;
            default: Put(" (" + NotUtf8Note(record) + ")\n"); return;
        }
    }
    // Every text shown is made of the input's own characters, digits, slashes
    // and the fixed German texts, so when the input needs no escaping neither
    // does any field.
    const bool plain = IsPlainCell(record.input);
    // Four fields, three tabs and the line feed.
    const std::size_t lineBound = 4 * internal::DisplayTextBound(record.input) + 4;
    if (plain && lineBound <= kRecordRoom) {
        // The whole line in one go.
        char* out = Room(lineBound);
        for (const DisplayField field : {DisplayField::Hex, DisplayField::TwoLevel, DisplayField::ThreeLevel}) {
            out += internal::WriteDisplayText(out, field, record.input, record.evaluation);
            *out++ = '\t';
        }
        out += internal::WriteDisplayText(out, DisplayField::Message, record.input, record.evaluation);
        *out++ = '\n';
        Commit(out);
        return;
    }
    PutField(record, DisplayField::Hex, plain);
    Put("\t");
    PutField(record, DisplayField::TwoLevel, plain);
    Put("\t");
    PutField(record, DisplayField::ThreeLevel, plain);
    Put("\t");
    PutField(record, DisplayField::Message, plain);
    Put("\n");
}

void RecordPrinter::PrintJsonObject(const Record& record) {
    const bool plain = record.utf8 && IsPlainJson(record.input);
    const bool showsFields = ShowsFields(record.outcome);
    // Keys, quotes and the names of notation and outcome around the texts.
    constexpr std::size_t kJsonFrame = 160;
    const std::size_t objectBound = 5 * internal::DisplayTextBound(record.input) + kJsonFrame;
    if (plain && showsFields && objectBound <= kRecordRoom) {
        // The whole object in one go, as for a plain table line.
        char* out = Room(objectBound);
        const auto copy = [&out](std::string_view text) { out = std::copy(text.begin(), text.end(), out); };
        copy("{\"input\":\"");
        copy(record.input);
        copy("\",\"notation\":\"");
        copy(NotationName(record.evaluation.notation));
        copy("\",\"outcome\":\"");
        copy(OutcomeName(record.outcome));
        for (const auto& [key, field] : {std::pair{"\",\"hex\":\"", DisplayField::Hex},
                                         std::pair{"\",\"two_level\":\"", DisplayField::TwoLevel},
                                         std::pair{"\",\"three_level\":\"", DisplayField::ThreeLevel},
                                         std::pair{"\",\"message\":\"", DisplayField::Message}}) {
            copy(key);
            out += internal::WriteDisplayText(out, field, record.input, record.evaluation);
        }
        copy("\"}\n");
        Commit(out);
        return;
    }
    Put("{\"input\":");
    PutJsonString(record.input, plain);
    Put(",\"notation\":\"");
    Put(NotationName(record.evaluation.notation));
    Put("\",\"outcome\":\"");
    Put(OutcomeName(record.outcome));
    Put("\"");
    for (const auto& [key, field] : {std::pair{",\"hex\":", DisplayField::Hex},
                                     std::pair{",\"two_level\":", DisplayField::TwoLevel},
                                     std::pair{",\"three_level\":", DisplayField::ThreeLevel}}) {
        Put(key);
        if (showsFields) {
            PutField(record, field, plain);
        } else {
            Put("null");
        }
    }
    Put(",\"message\":");
    if (showsFields) {
        PutField(record, DisplayField::Message, plain);
    } else if (record.outcome == Outcome::NotUtf8) {
        PutJsonString(NotUtf8Note(record), true);
    } else {
        Put("null");
    }
    Put("}\n");
}

}  // namespace trelo::cli
