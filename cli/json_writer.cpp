#include "cli/json_writer.h"

#include <array>
#include <charconv>

#include "conversion/characters.h"

namespace trelo::cli {
namespace {

// The bytes that a JSON string holds as they are: printable ASCII but the
// quote and the backslash. DEL needs no escape in JSON.
constexpr std::array<bool, 256> kJsonPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
    return plain;
}();

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// Text is escaped in slices of at most this many bytes (and the rest of a
// character that begins in the slice), each into room of its largest escape.
constexpr std::size_t kSlice = 4096;
// The longest escape of one byte: \u00XX.
constexpr std::size_t kMaxEscapePerByte = 6;
static_assert((kSlice + 3) * kMaxEscapePerByte <= OutputBuffer::kMaxRoom);

char* WriteControlEscape(char* out, unsigned char c) noexcept {
    *out++ = '\\';
    switch (c) {
        case '"': *out++ = '"'; return out;
        case '\\': *out++ = '\\'; return out;
        case '\b': *out++ = 'b'; return out;
        case '\f': *out++ = 'f'; return out;
        case '\n': *out++ = 'n'; return out;
        case '\r': *out++ = 'r'; return out;
        case '\t': *out++ = 't'; return out;
        default: break;
    }
    constexpr std::string_view kDigits = "0123456789abcdef";
    *out++ = 'u';
    *out++ = '0';
    *out++ = '0';
    *out++ = kDigits[c >> 4];
    *out++ = kDigits[c & 0xF];
    return out;
}

}  // namespace

void JsonWriter::Escaped(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t sliceEnd = pos + std::min(kSlice, text.size() - pos);
        char* out = out_.Room((sliceEnd - pos + 3) * kMaxEscapePerByte);
        while (pos < sliceEnd) {
            const auto c = static_cast<unsigned char>(text[pos]);
            if (kJsonPlain[c]) {
                *out++ = static_cast<char>(c);
                ++pos;
            } else if (c < 0x80) {
                out = WriteControlEscape(out, c);
                ++pos;
            } else if (const std::size_t length = CharacterLength(text, pos); length > 1) {
                out = CopySmall(out, text.substr(pos, length));
                pos += length;
            } else {
                out = CopySmall(out, kReplacementCharacter);
                pos += IllFormedSequenceLength(text, pos);
            }
        }
        out_.Commit(out);
    }
}

void JsonWriter::Number(std::int64_t value) {
    BeforeValue();
    constexpr std::size_t kMaxDigits = 20;  // "-9223372036854775808"
    char* out = out_.Room(kMaxDigits);
    out_.Commit(std::to_chars(out, out + kMaxDigits, value).ptr);
    afterValue_ = true;
}

}  // namespace trelo::cli
