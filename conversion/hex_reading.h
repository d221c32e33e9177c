// Reading a text as hexadecimal digits, and telling which notation an address
// text is written in.
//
// A group address is written in one of three notations: 2-level "main/sub",
// 3-level "main/middle/sub", or up to four hexadecimal digits. Only the number
// of slashes tells the notations apart; whether the parts around them are
// numbers is found out later, by the conversions (notations.h).
//
// Characters are Unicode code points; a non-ASCII character is never a digit.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace trelo {

enum NotationKind : int { nkInvalid = 0, nkHex = 1, nkTwoLevel = 2, nkThreeLevel = 3 };

// The highest value that the hex notation accepts, 15/7/255 in 3-level notation.
inline constexpr std::int32_t kHighestAddress = 0x7FFF;

// Value of one hexadecimal digit, either case: 0 to 15. Every other character,
// and a text that is not exactly one character, gives 20.
[[nodiscard]] int HexDigitValue(std::string_view character) noexcept;

// Reads `text` as a row of hexadecimal digits. The character k places from the
// right adds HexDigitValue * 16^k, so a non-digit counts 20 in its place; the
// sum wraps to a signed 32-bit value. The empty text reads 0.
// Fails when a single term exceeds 2147483647 (a nonzero digit eight or more
// places from the right, a digit of 8 or more or a non-digit seven places from
// the right) and for any text of more than 4096 characters.
[[nodiscard]] std::optional<std::int32_t> HexValue(std::string_view text) noexcept;

// True for zero to four hexadecimal digits of value 0 to 7FFF.
[[nodiscard]] bool IsHexAddress(std::string_view text) noexcept;

// Where the slashes of a text stand: how many there are, and the first two.
struct SlashPositions {
    std::size_t count = 0;
    std::size_t first = std::string_view::npos;
    std::size_t second = std::string_view::npos;
};
[[nodiscard]] SlashPositions FindSlashes(std::string_view text) noexcept;

// The notation of an address text: by its slashes (one: 2-level, two: 3-level,
// three or more: invalid) or, without a slash, hex when IsHexAddress.
[[nodiscard]] NotationKind ClassifyNotation(std::string_view text) noexcept;
// The same, for a text whose slashes were found already.
[[nodiscard]] NotationKind ClassifyNotation(std::string_view text, const SlashPositions& slashes) noexcept;

}  // namespace trelo
