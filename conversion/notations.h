// The three notations of a group address and the six conversions between them.
//
// An address value is a signed 32-bit integer: main * 2048 + middle * 256 +
// sub for "main/middle/sub", main * 2048 + sub for "main/sub". The 2-level and
// 3-level conversions check no ranges: any part that ParseInteger reads,
// negative ones included, enters the sum, and the arithmetic wraps modulo 2^32.
// The hex conversions accept only 0 to 7FFF and give the invalid marker above.
//
// Every function is pure. A conversion that cannot read a part returns nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/hex_reading.h"

namespace trelo {

// The invalid marker that stands in each notation field for a refused text.
inline constexpr std::string_view kInvalidMarker = "ungültig";

// Reads a decimal or hexadecimal integer. Leading spaces (only U+0020), then at
// most one sign, then either decimal digits (the value within the int32 range)
// or a prefix "$", "x", "X", "0x" or "0X" with at least one hex digit and at
// most eight significant ones (a 32-bit pattern, negated modulo 2^32 after
// "-"). The number must run to the end of the text.
// Returns nothing for any other text: trailing blanks, tabs, points, a sign or
// prefix alone, the empty text.
[[nodiscard]] std::optional<std::int32_t> ParseInteger(std::string_view text) noexcept;

// The text before the first slash; the whole text when it holds none.
[[nodiscard]] std::string_view TextBeforeSlash(std::string_view text) noexcept;
// The text after the first slash; the whole text when it holds none.
[[nodiscard]] std::string_view TextAfterSlash(std::string_view text) noexcept;
// The middle part of a 3-level text: TextBeforeSlash(TextAfterSlash(text)).
[[nodiscard]] std::string_view MiddleGroupText(std::string_view text) noexcept;

// The shortest decimal form, "-" before a negative value.
[[nodiscard]] std::string DecimalText(std::int32_t value);
// The 32-bit pattern as unsigned upper-case hex digits, at least four of them.
[[nodiscard]] std::string HexText(std::int32_t value);

// The address value of a 3-level or 2-level text; nothing when a part is no integer.
[[nodiscard]] std::optional<std::int32_t> ThreeLevelValue(std::string_view text) noexcept;
// The same for a text whose first two slashes stand at `slashes`.
[[nodiscard]] std::optional<std::int32_t> ThreeLevelValue(std::string_view text, const SlashPositions& slashes) noexcept;
[[nodiscard]] std::optional<std::int32_t> TwoLevelValue(std::string_view text) noexcept;

// A 2-level text read in one go: its main part as written, the two parts
// values and the address value.
struct TwoLevelParts {
    std::string_view mainText;
    std::int32_t main;
    std::int32_t sub;
    std::int32_t value;
};
[[nodiscard]] std::optional<TwoLevelParts> ReadTwoLevel(std::string_view text) noexcept;
// The same for a text whose first slash stands at `slash`.
[[nodiscard]] std::optional<TwoLevelParts> ReadTwoLevel(std::string_view text, std::size_t slash) noexcept;

// The 3-level text that TwoLevelToThreeLevel gives for a main part and a sub value.
[[nodiscard]] std::string ThreeLevelFromTwoLevel(std::string_view mainText, std::int32_t sub);

// The 2-level and 3-level texts of a value, split by division truncated toward
// zero: "main/sub" and "main/middle/sub", each part the shortest decimal form.
[[nodiscard]] std::string FormatTwoLevel(std::int32_t value);
[[nodiscard]] std::string FormatThreeLevel(std::int32_t value);

// The same texts and the hex text written to `out`, which has room for
// kMaxValueTextLength characters; each returns the length written. For
// callers that write many texts into one buffer.
inline constexpr std::size_t kMaxValueTextLength = 3 * 11 + 2;
std::size_t WriteHexText(char* out, std::int32_t value) noexcept;
std::size_t WriteTwoLevel(char* out, std::int32_t value) noexcept;
std::size_t WriteThreeLevel(char* out, std::int32_t value) noexcept;
// "/middle/sub" of a 2-level sub part, the tail of TwoLevelToThreeLevel's text.
std::size_t WriteMiddleAndSub(char* out, std::int32_t sub) noexcept;

// 3-level text to hex text and to 2-level text; nothing when a part is no integer.
[[nodiscard]] std::optional<std::string> ThreeLevelToHex(std::string_view text);
[[nodiscard]] std::optional<std::string> ThreeLevelToTwoLevel(std::string_view text);

// 2-level text to hex text; nothing when a part is no integer.
[[nodiscard]] std::optional<std::string> TwoLevelToHex(std::string_view text);
// 2-level text to 3-level text. Reads only the sub part: the main part is
// copied character for character. Nothing when the sub part is no integer.
[[nodiscard]] std::optional<std::string> TwoLevelToThreeLevel(std::string_view text);

// Hex text to 2-level and to 3-level text, or the invalid marker for a value
// above 7FFF. Nothing only when HexValue fails (never on four characters).
[[nodiscard]] std::optional<std::string> HexToTwoLevel(std::string_view text);
[[nodiscard]] std::optional<std::string> HexToThreeLevel(std::string_view text);

}  // namespace trelo
