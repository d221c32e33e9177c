#include "conversion/evaluation.h"

#include <algorithm>
#include <new>

#include "conversion/characters.h"
#include "conversion/fast_reading.h"

namespace trelo {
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

Evaluation WithOutcome(const AddressReading& reading, bool plainText = false) noexcept {
    Evaluation::Outcome outcome = Evaluation::Outcome::Refused;
    if (reading.notation != nkInvalid) {
        outcome = reading.readable ? Evaluation::Outcome::Shown : Evaluation::Outcome::Unchanged;
    }
    return Evaluation{reading, outcome, plainText};
}

DisplayTexts TextsOf(std::string_view text, const Evaluation& evaluation) {
    return DisplayTexts{DisplayText(DisplayField::Hex, text, evaluation).ToString(),
                        DisplayText(DisplayField::TwoLevel, text, evaluation).ToString(),
                        DisplayText(DisplayField::ThreeLevel, text, evaluation).ToString(),
                        DisplayText(DisplayField::Message, text, evaluation).ToString(),
                        evaluation.outcome == Evaluation::Outcome::Refused};
}

std::optional<DisplayTexts> Produce(std::string_view text, const Evaluation& evaluation) {
    if (evaluation.outcome == Evaluation::Outcome::Unchanged) return std::nullopt;
    return TextsOf(text, evaluation);
}

}  // namespace

Evaluation Evaluate(std::string_view text) noexcept {
    if (const auto plain = ReadPlainAddress(text)) return WithOutcome(*plain, plain->notation != nkInvalid);
    return WithOutcome(ReadAddress(text), false);
}

ComposedText DisplayText(DisplayField field, std::string_view text, const Evaluation& evaluation) noexcept {
    if (evaluation.outcome == Evaluation::Outcome::Refused) {
        return field == DisplayField::Message ? ComposedText{text, {}, kRefusalSuffix} : ComposedText{kInvalidMarker};
    }
    if (field == DisplayField::Message) return ComposedText{text};
    const std::int32_t value = evaluation.value;
    switch (evaluation.notation) {
        case nkThreeLevel:
            switch (field) {
                case DisplayField::Hex: return {{}, HexTextOf(value)};
                case DisplayField::TwoLevel: return {{}, TwoLevelTextOf(value)};
                default: return ComposedText{text};
            }
        case nkTwoLevel:
            switch (field) {
                case DisplayField::Hex: return {{}, HexTextOf(value)};
                case DisplayField::TwoLevel: return ComposedText{text};
                default: return ThreeLevelTextOfTwoLevel(evaluation.mainText, evaluation.sub);
            }
        case nkHex:
            switch (field) {
                case DisplayField::Hex: return PaddedHexText(text);
                case DisplayField::TwoLevel: return TwoLevelTextOfHexValue(value);
                default: return ThreeLevelTextOfHexValue(value);
            }
        case nkInvalid: break;
    }
    return ComposedText{};
}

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

std::optional<DisplayTexts> ShowThreeLevel(std::string_view text) { return Produce(text, WithOutcome(ReadThreeLevel(text))); }
std::optional<DisplayTexts> ShowTwoLevel(std::string_view text) { return Produce(text, WithOutcome(ReadTwoLevel(text))); }
std::optional<DisplayTexts> ShowHex(std::string_view text) { return Produce(text, WithOutcome(ReadHex(text))); }
DisplayTexts ShowInvalid(std::string_view text) { return TextsOf(text, WithOutcome(AddressReading{nkInvalid})); }

std::optional<DisplayTexts> EvaluateInput(std::string_view text) noexcept {
    try {
        return Produce(text, Evaluate(text));
    } catch (const std::bad_alloc&) {
        // An evaluation that cannot get its memory changes nothing, like one
        // whose parts cannot be read.
    }
    return std::nullopt;
}

}  // namespace trelo
