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

// Reads decimal parts between slashes. Addresses come in any order, so where
// a part ends is not predictable: the running part, the digit and slash
// counts and the "not plain" flag are kept as arithmetic instead of branches,
// and only the end of the text is one.
bool ReadPlainParts(std::string_view text, AddressReading& reading) noexcept {
    if (text.size() > kMaxPlainLength) return false;
    // A fourth place spares each step the check of its index: a fourth part
    // makes the text not plain anyway.
    std::array<std::uint32_t, 4> parts{};
    std::uint32_t part = 0;
    std::uint32_t slashes = 0;
    std::uint32_t digits = 0;
    std::uint32_t notPlain = 0;
    for (const char c : text) {
        const std::uint32_t digit = static_cast<unsigned char>(c) - std::uint32_t{'0'};
        const std::uint32_t isSlash = c == '/';
        // All ones within a part, zero at a slash, which starts the next.
        const std::uint32_t withinPart = isSlash - 1;
        notPlain |= (static_cast<std::uint32_t>(digit > 9) & ~isSlash & 1) | (isSlash & (digits == 0));
        slashes += isSlash;
        digits = (digits + 1) & withinPart;
        notPlain |= digits > kMaxPlainDigits;
        part = (part * 10 + digit) & withinPart;
        // Each step keeps the running part in its place, so no step has to
        // ask whether the part ends here.
        parts[slashes & 3] = part;
    }
    if (notPlain != 0 || digits == 0 || slashes == 0 || slashes > 2) return false;
    const auto signedPart = [&parts](std::size_t i) { return static_cast<std::int32_t>(parts[i]); };
    // Each field written on its own, in its place: see ReadPlainAddress.
    reading.readable = true;
    if (slashes == 2) {
        reading.notation = nkThreeLevel;
        reading.value = ThreeLevelAddressValue(signedPart(0), signedPart(1), signedPart(2));
        reading.mainText = {};
        reading.sub = 0;
        return true;
    }
    reading.notation = nkTwoLevel;
    reading.value = TwoLevelAddressValue(signedPart(0), signedPart(1));
    reading.mainText = text.substr(0, text.find('/'));
    reading.sub = signedPart(1);
    return true;
}

}  // namespace

bool ReadPlainAddress(std::string_view text, AddressReading& reading) noexcept {
    if (text.size() <= kMaxPlainHexDigits && text.find('/') == std::string_view::npos) {
        reading = ReadShortText(text);
        return true;
    }
    return ReadPlainParts(text, reading);
}

std::optional<AddressReading> ReadPlainAddress(std::string_view text) noexcept {
    AddressReading reading;
    if (!ReadPlainAddress(text, reading)) return std::nullopt;
    return reading;
}

}  // namespace trelo
