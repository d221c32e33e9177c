#include "conversion/fast_reading.h"

#include <array>
#include <cstdint>

namespace trelo {
namespace {

// Nine decimal digits cannot leave the int32 range, so no part needs a check.
constexpr std::size_t kMaxPlainDigits = 9;
constexpr std::size_t kMaxPlainHexDigits = 4;  // the most characters of a hex address

int PlainHexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Up to four bytes without a slash: up to four characters, so a hex address
// exactly when every byte is a hex digit.
AddressReading ReadShortText(std::string_view text) noexcept {
    std::int32_t value = 0;
    for (const char c : text) {
        const int digit = PlainHexDigit(c);
        if (digit < 0) return AddressReading{nkInvalid};
        value = value * 16 + digit;
    }
    if (value > kHighestAddress) return AddressReading{nkInvalid};
    return AddressReading{nkHex, true, value};
}

std::optional<AddressReading> ReadPlainParts(std::string_view text) noexcept {
    std::array<std::int32_t, 3> parts{};
    std::size_t slashes = 0;
    std::size_t firstSlash = 0;
    std::size_t digits = 0;
    // The part being read stays in a register: kept in `parts` at once, each
    // digit would wait for the store of the one before.
    std::int32_t part = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/') {
            if (digits == 0 || slashes == 2) return std::nullopt;
            if (slashes == 0) firstSlash = i;
            parts[slashes++] = part;
            part = 0;
            digits = 0;
            continue;
        }
        const auto digit = static_cast<unsigned char>(c - '0');
        if (digit > 9 || ++digits > kMaxPlainDigits) return std::nullopt;
        part = part * 10 + digit;
    }
    if (digits == 0) return std::nullopt;
    parts[slashes] = part;
    if (slashes == 2) {
        return AddressReading{nkThreeLevel, true, ThreeLevelAddressValue(parts[0], parts[1], parts[2])};
    }
    if (slashes == 1) {
        return AddressReading{nkTwoLevel, true, TwoLevelAddressValue(parts[0], parts[1]), text.substr(0, firstSlash),
                              parts[1]};
    }
    return std::nullopt;
}

}  // namespace

std::optional<AddressReading> ReadPlainAddress(std::string_view text) noexcept {
    if (text.size() <= kMaxPlainHexDigits && text.find('/') == std::string_view::npos) return ReadShortText(text);
    return ReadPlainParts(text);
}

}  // namespace trelo
