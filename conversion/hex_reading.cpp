#include "conversion/hex_reading.h"

#include "conversion/characters.h"

namespace trelo {
namespace {

constexpr int kNoDigit = 20;
constexpr std::size_t kMaxHexReadingCharacters = 4096;
constexpr std::size_t kMaxHexAddressCharacters = 4;
constexpr std::size_t kMaxBytesPerCharacter = 4;

int AsciiHexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return kNoDigit;
}

// Adds the term of a digit k places from the right; false when the term
// alone exceeds 2147483647, which makes the reading fail.
[[gnu::always_inline]] inline bool AddTerm(std::uint32_t& sum, int digit, std::size_t k) noexcept {
    if (k >= 8) return digit == 0;  // 16^8 alone exceeds 2147483647
    const std::uint64_t term = static_cast<std::uint64_t>(digit) << (4 * k);
    if (term > 2147483647u) return false;
    sum += static_cast<std::uint32_t>(term);
    return true;
}

}  // namespace

int HexDigitValue(std::string_view character) noexcept {
    if (character.size() != 1) return kNoDigit;
    return AsciiHexDigitValue(character.front());
}

std::optional<std::int32_t> HexValue(std::string_view text) noexcept {
    std::uint32_t sum = 0;
    // Nearly every real text is ASCII, one character per byte: no need to
    // measure each character.
    if (text.size() <= kMaxHexReadingCharacters && IsAscii(text)) {
        std::size_t k = text.size();
        for (const char c : text) {
            if (!AddTerm(sum, AsciiHexDigitValue(c), --k)) return std::nullopt;
        }
        return static_cast<std::int32_t>(sum);
    }
    // More bytes than four times the limit are more characters than the limit.
    if (text.size() > kMaxHexReadingCharacters * kMaxBytesPerCharacter) return std::nullopt;
    std::size_t place = CountCharacters(text, kMaxHexReadingCharacters);
    if (place > kMaxHexReadingCharacters) return std::nullopt;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = CharacterLength(text, pos);
        if (!AddTerm(sum, HexDigitValue(text.substr(pos, length)), --place)) return std::nullopt;
        pos += length;
    }
    return static_cast<std::int32_t>(sum);
}

bool IsHexAddress(std::string_view text) noexcept {
    // Every hex digit is one ASCII byte, so a text of more than four bytes
    // either has more than four characters or a character that is no digit.
    if (text.size() > kMaxHexAddressCharacters) return false;
    std::int32_t value = 0;
    for (const char c : text) {
        const int digit = AsciiHexDigitValue(c);
        if (digit == kNoDigit) return false;
        value = value * 16 + digit;
    }
    return value <= kHighestAddress;
}

SlashPositions FindSlashes(std::string_view text) noexcept {
    SlashPositions slashes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '/') continue;
        if (slashes.count == 0) slashes.first = i;
        if (slashes.count == 1) slashes.second = i;
        ++slashes.count;
    }
    return slashes;
}

NotationKind ClassifyNotation(std::string_view text) noexcept { return ClassifyNotation(text, FindSlashes(text)); }

NotationKind ClassifyNotation(std::string_view text, const SlashPositions& slashes) noexcept {
    switch (slashes.count) {
        case 0: return IsHexAddress(text) ? nkHex : nkInvalid;
        case 1: return nkTwoLevel;
        case 2: return nkThreeLevel;
        default: return nkInvalid;
    }
}

}  // namespace trelo
