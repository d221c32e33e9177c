#include "conversion/fast_reading.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

// Texts of four to eight bytes, every valid 2-level and 3-level address among
// them, are read as one word, all bytes at once: no branch and no loop
// depends on where a part ends. The word is the text led by "0"s to eight
// bytes, byte i of the word the i-th byte (the word is put together from two
// overlapping loads inside the text). Leading zeros change no part's value,
// and eight bytes cannot hold a part of too many digits; only a slash at the
// very start, which the zeros hide, is checked apart.
constexpr std::size_t kWordBytes = 8;
constexpr std::size_t kHalfWordBytes = 4;
constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = kEachByte * 0x80;
static_assert(std::endian::native == std::endian::little, "the word is put together for a little-endian machine");

// The value of the decimal digits in bytes [begin, end) of `digits`, which
// holds one digit value in each byte, the first the most significant: the
// part is moved to the top of the word, zeros before it, and its eight digits
// summed in pairs, fours and eights (three multiplications).
std::uint32_t PartValue(std::uint64_t digits, std::size_t begin, std::size_t end) noexcept {
    const std::size_t below = 8 * (kWordBytes - (end - begin));
    std::uint64_t part = digits << (8 * (kWordBytes - end));
    part = (part >> below) << below;
    part = part * 10 + (part >> 8);
    constexpr std::uint64_t kPairs = 0x000000FF000000FF;
    constexpr std::uint64_t kHundredAndMillion = 100 + (1000000ULL << 32);
    constexpr std::uint64_t kOneAndTenThousand = 1 + (10000ULL << 32);
    return static_cast<std::uint32_t>((((part & kPairs) * kHundredAndMillion) +
                                       (((part >> 16) & kPairs) * kOneAndTenThousand)) >> 32);
}

bool ReadPlainWord(std::string_view text, AddressReading& reading) noexcept {
    const std::size_t n = text.size();
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
    std::memcpy(&head, text.data(), kHalfWordBytes);
    std::memcpy(&tail, text.data() + n - kHalfWordBytes, kHalfWordBytes);
    const std::size_t lead = 8 * (kWordBytes - n);
    std::uint64_t word = head | (std::uint64_t{tail} << (8 * (n - kHalfWordBytes)));
    word = (word << lead) | ((kEachByte * '0') & ~(~0ULL << lead));

    // A slash or a digit is one of the eleven bytes from '/' to '9': no byte
    // below '/' and none above '9' (the exact tests for such a byte).
    const bool otherByte = ((word - kEachByte * '/') & ~word & kHighBits) != 0 ||
                           (((word + kEachByte * (127 - '9')) | word) & kHighBits) != 0;
    // The high bit of each slash byte: the bytes that `word ^ '/'` makes zero.
    const std::uint64_t notSlash = word ^ (kEachByte * '/');
    const std::uint64_t lowBits = kEachByte * 0x7F;
    const std::uint64_t slashes = ~(((notSlash & lowBits) + lowBits) | notSlash) & kHighBits;
    // The slashes after the first and after the second.
    const std::uint64_t laterSlashes = slashes & (slashes - 1);
    const std::uint64_t thirdSlashes = laterSlashes & (laterSlashes - 1);
    const bool emptyPart = (slashes & (slashes << 8)) != 0 || (slashes >> 63) != 0 || text.front() == '/';
    if (otherByte || emptyPart || slashes == 0 || thirdSlashes != 0) return false;

    const std::uint64_t slashBytes = (slashes >> 7) * 0xFF;
    const std::uint64_t digits = (word & ~slashBytes) - ((kEachByte * '0') & ~slashBytes);
    const auto first = static_cast<std::size_t>(std::countr_zero(slashes)) / 8;
    const auto main = static_cast<std::int32_t>(PartValue(digits, 0, first));
    reading.readable = true;
    if (laterSlashes != 0) {
        const auto second = static_cast<std::size_t>(std::countr_zero(laterSlashes)) / 8;
        reading.notation = nkThreeLevel;
        reading.value = ThreeLevelAddressValue(main, static_cast<std::int32_t>(PartValue(digits, first + 1, second)),
                                               static_cast<std::int32_t>(PartValue(digits, second + 1, kWordBytes)));
        reading.mainText = {};
        reading.sub = 0;
        return true;
    }
    const auto sub = static_cast<std::int32_t>(PartValue(digits, first + 1, kWordBytes));
    reading.notation = nkTwoLevel;
    reading.value = TwoLevelAddressValue(main, sub);
    reading.mainText = text.substr(0, text.find('/'));
    reading.sub = sub;
    return true;
}

}  // namespace

bool ReadPlainAddress(std::string_view text, AddressReading& reading) noexcept {
    if (text.size() <= kMaxPlainHexDigits && text.find('/') == std::string_view::npos) {
        reading = ReadShortText(text);
        return true;
    }
    if (text.size() >= kHalfWordBytes && text.size() <= kWordBytes) return ReadPlainWord(text, reading);
    return ReadPlainParts(text, reading);
}

std::optional<AddressReading> ReadPlainAddress(std::string_view text) noexcept {
    AddressReading reading;
    if (!ReadPlainAddress(text, reading)) return std::nullopt;
    return reading;
}

}  // namespace trelo
