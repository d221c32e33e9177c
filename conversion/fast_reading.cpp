#include "conversion/fast_reading.h"

#include <array>
#include <cstdint>

namespace trelo {
namespace {

// Nine decimal digits cannot leave the int32 range, so no part needs a check.
constexpr std::size_t kMaxPlainDigits = 9;
constexpr std::size_t kMaxPlainHexDigits = 4;  // the most characters of a hex address

// Up to four bytes without a slash: up to four characters, so a hex address
// exactly when every byte is a hex digit.
AddressReading ReadShortText(std::string_view text) noexcept {
    std::int32_t value = 0;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit == kNoHexDigit) return AddressReading{nkInvalid};
        value = value * 16 + digit;
    }
    if (value > kHighestAddress) return AddressReading{nkInvalid};
    return AddressReading{nkHex, true, value};
}

// The longest plain text: three parts of nine digits and two slashes.
constexpr std::size_t kMaxPlainLength = 3 * kMaxPlainDigits + 2;

// Reads decimal parts between slashes. Addresses come in any order, so
// where a part ends is not predictable: the loop keeps the running part, the
// digit and slash counts and a "not plain" flag as arithmetic, and only the
// end of the text is a branch.
std::optional<AddressReading> ReadPlainParts(std::string_view text) noexcept {
    if (text.size() > kMaxPlainLength) return std::nullopt;
    // One more place than parts, so that the store of each step needs no
    // check: a fourth part makes the text not plain anyway.
    std::array<std::uint32_t, 4> parts{};
    std::uint32_t part = 0;
    std::uint32_t slashes = 0;
    std::uint32_t digits = 0;
    bool notPlain = false;
    for (const char c : text) {
        const std::uint32_t digit = static_cast<unsigned char>(c) - static_cast<std::uint32_t>('0');
        const bool isSlash = c == '/';
        notPlain |= (digit > 9 && !isSlash) || (isSlash && digits == 0);
        slashes += isSlash;
        digits = isSlash ? 0 : digits + 1;
        notPlain |= digits > kMaxPlainDigits;
        part = isSlash ? 0 : part * 10 + digit;
        parts[slashes & 3] = part;
    }
    if (notPlain || digits == 0 || slashes == 0 || slashes > 2) return std::nullopt;
    const auto signedPart = [&parts](std::size_t i) { return static_cast<std::int32_t>(parts[i]); };
    if (slashes == 2) {
        return AddressReading{nkThreeLevel, true,
                              ThreeLevelAddressValue(signedPart(0), signedPart(1), signedPart(2))};
    }
    return AddressReading{nkTwoLevel, true, TwoLevelAddressValue(signedPart(0), signedPart(1)),
                          text.substr(0, text.find('/')), signedPart(1)};
}

}  // namespace

std::optional<AddressReading> ReadPlainAddress(std::string_view text) noexcept {
    if (text.size() <= kMaxPlainHexDigits && text.find('/') == std::string_view::npos) return ReadShortText(text);
    return ReadPlainParts(text);
}

}  // namespace trelo
