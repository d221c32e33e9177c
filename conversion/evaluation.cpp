#include "conversion/evaluation.h"

#include <algorithm>
#include <new>

#include "conversion/characters.h"
#include "conversion/fast_reading.h"

namespace trelo {

using internal::ComposedText;

namespace {

constexpr std::size_t kHexFieldCharacters = 4;

// The last four characters of "000" + text.
ComposedText PaddedHexText(std::string_view text) noexcept {
    constexpr std::string_view kZeros = "000";
    const std::size_t characters = CountCharacters(text, kHexFieldCharacters);
    const std::size_t zeros = characters >= kHexFieldCharacters ? 0 : std::min(kZeros.size(), kHexFieldCharacters - characters);
    const std::string_view last = characters > kHexFieldCharacters ? LastCharacters(text, kHexFieldCharacters) : text;
    return ComposedText{kZeros.substr(0, zeros), {}, last};
}

Evaluation WithOutcome(const AddressReading& reading) noexcept {
    Evaluation evaluation{reading};
    if (reading.notation == nkInvalid) {
        evaluation.outcome = Evaluation::Outcome::Refused;
    } else {
        evaluation.outcome = reading.readable ? Evaluation::Outcome::Shown : Evaluation::Outcome::Unchanged;
    }
    return evaluation;
}

DisplayTexts TextsOf(std::string_view text, const Evaluation& evaluation) {
    return DisplayTexts{DisplayText(DisplayField::Hex, text, evaluation).ToString(),
                        DisplayText(DisplayField::TwoLevel, text, evaluation).ToString(),
                        DisplayText(DisplayField::ThreeLevel, text, evaluation).ToString(),
                        DisplayText(DisplayField::Message, text, evaluation).ToString(),
                        evaluation.outcome == Evaluation::Outcome::Refused};
}

}  // namespace

Evaluation Evaluate(std::string_view text) noexcept {
    if (const auto plain = ReadPlainAddress(text)) return WithOutcome(*plain);
    return WithOutcome(ReadAddress(text));
}

ComposedText DisplayText(DisplayField field, std::string_view text, const Evaluation& evaluation) noexcept {
    if (evaluation.outcome == Evaluation::Outcome::Refused) {
        return field == DisplayField::Message ? ComposedText{text, {}, kRefusalSuffix} : ComposedText{kInvalidMarker};
    }
    if (field == DisplayField::Message) return ComposedText{text};
    switch (evaluation.notation) {
        case nkThreeLevel:
            switch (field) {
                case DisplayField::Hex: return ThreeLevelToHex(evaluation);
                case DisplayField::TwoLevel: return ThreeLevelToTwoLevel(evaluation);
                default: return ComposedText{text};
            }
        case nkTwoLevel:
            switch (field) {
                case DisplayField::Hex: return TwoLevelToHex(evaluation);
                case DisplayField::TwoLevel: return ComposedText{text};
                default: return TwoLevelToThreeLevel(evaluation);
            }
        case nkHex:
            switch (field) {
                case DisplayField::Hex: return PaddedHexText(text);
                case DisplayField::TwoLevel: return HexToTwoLevel(evaluation);
                default: return HexToThreeLevel(evaluation);
            }
        case nkInvalid: break;
    }
    return ComposedText{};
}

namespace internal {

void AppendDisplayText(std::string& out, DisplayField field, std::string_view text, const Evaluation& evaluation) {
    DisplayText(field, text, evaluation).AppendTo(out);
}

std::size_t DisplayTextBound(std::string_view text) noexcept {
    // A piece of the text, or of a fixed text, around at most one made piece.
    return text.size() + std::max(kRefusalSuffix.size(), kInvalidMarker.size()) + ShortText::kCapacity;
}

std::size_t WriteDisplayText(char* out, DisplayField field, std::string_view text,
                             const Evaluation& evaluation) noexcept {
    return static_cast<std::size_t>(DisplayText(field, text, evaluation).CopyTo(out) - out);
}

}  // namespace internal

std::optional<DisplayTexts> EvaluateInput(std::string_view text) noexcept {
    try {
        const Evaluation evaluation = Evaluate(text);
        if (evaluation.outcome == Evaluation::Outcome::Unchanged) return std::nullopt;
        return TextsOf(text, evaluation);
    } catch (const std::bad_alloc&) {
        // An evaluation that cannot get its memory changes nothing, like one
        // whose parts cannot be read.
    }
    return std::nullopt;
}

}  // namespace trelo
