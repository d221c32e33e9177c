// Evaluating one address text into the four texts that the window shows.
//
// EvaluateInput recognises the notation of a text, converts it into the other
// two and yields the new texts of the hex, 2-level and 3-level fields and of
// the message label, or refuses the text with the invalid marker, or yields
// nothing when a part of a 2-level or 3-level text is no integer. The field of
// the evaluated notation gets the text exactly as it came; only the other two
// get produced texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trelo {

// Suffix of the message that names a refused text.
inline constexpr std::string_view kRefusalSuffix = " ist ungültig";

struct DisplayTexts {
    std::string HexText;
    std::string TwoLevelText;
    std::string ThreeLevelText;
    std::string MessageText;
    // A refused text is written message first, then the three markers.
    bool Refused = false;

    friend bool operator==(const DisplayTexts&, const DisplayTexts&) = default;
};

// The producers, one for each notation. Each yields nothing when a part of the
// text cannot be read.
[[nodiscard]] std::optional<DisplayTexts> ShowThreeLevel(std::string_view text);
[[nodiscard]] std::optional<DisplayTexts> ShowTwoLevel(std::string_view text);
// The hex field shows the last four characters of "000" + text, so the
// typed case stays and the empty text shows "000".
[[nodiscard]] std::optional<DisplayTexts> ShowHex(std::string_view text);
[[nodiscard]] DisplayTexts ShowInvalid(std::string_view text);

// Classifies `text` and runs its producer. Yields all four texts or nothing;
// never throws, not even when memory runs out.
[[nodiscard]] std::optional<DisplayTexts> EvaluateInput(std::string_view text) noexcept;

}  // namespace trelo
