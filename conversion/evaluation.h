// Evaluating one address text into the four texts that the window shows.
//
// EvaluateInput recognises the notation of a text, converts it into the other
// two and yields the new texts of the hex, 2-level and 3-level fields and of
// the message label, or refuses the text with the invalid marker, or yields
// nothing when a part of a 2-level or 3-level text is no integer. The field of
// the evaluated notation gets the text exactly as it came; only the other two
// get produced texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/hex_reading.h"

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

// What an evaluation found, before any text is made. The four texts follow
// from it and the evaluated text alone; making none, it allocates nothing, so
// that bulk callers can write the texts straight to their output.
struct Evaluation {
    enum class Outcome { Shown, Refused, Unchanged };

    NotationKind notation = nkInvalid;
    Outcome outcome = Outcome::Refused;
    std::int32_t value = 0;       // the address value of a shown text
    std::int32_t sub = 0;         // 2-level: the sub part, for the 3-level text
    std::string_view mainText{};  // 2-level: the main part as written, copied into the 3-level text
};

// Classifies `text` and reads it; the result refers to `text`.
[[nodiscard]] Evaluation Evaluate(std::string_view text) noexcept;

enum class DisplayField { Hex, TwoLevel, ThreeLevel, Message };

// Appends to `out` what `field` shows after `text` was evaluated to
// `evaluation`, whose outcome must be Shown or Refused.
void AppendDisplayText(std::string& out, DisplayField field, std::string_view text, const Evaluation& evaluation);

// The same written to `out`, which has room for DisplayTextBound(text)
// characters; returns the length written. For writers of many records.
[[nodiscard]] std::size_t DisplayTextBound(std::string_view text) noexcept;
std::size_t WriteDisplayText(char* out, DisplayField field, std::string_view text,
                             const Evaluation& evaluation) noexcept;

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
