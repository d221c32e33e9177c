#include "conversion/evaluation.h"

#include <algorithm>
#include <array>
#include <new>

#include "conversion/characters.h"
#include "conversion/hex_reading.h"
#include "conversion/notations.h"

namespace trelo {
namespace {

constexpr std::int32_t kHighestAddress = 0x7FFF;

std::string LastFourCharacters(const std::string& text) {
    const std::size_t count = CountCharacters(text, text.size());
    std::size_t pos = 0;
    for (std::size_t skip = count > 4 ? count - 4 : 0; skip > 0; --skip) {
        pos += CharacterLength(text, pos);
    }
    return text.substr(pos);
}

void AppendPaddedHex(std::string& out, std::string_view text) {
    if (text.size() <= 4 && IsAscii(text)) {
        // The last four of "000" + text: as many zeros as the text lacks, at most three.
        std::array<char, 4> padded{'0', '0', '0', '0'};
        const std::size_t zeros = std::min<std::size_t>(4 - text.size(), 3);
        std::copy(text.begin(), text.end(), padded.begin() + static_cast<std::ptrdiff_t>(zeros));
        out.append(padded.data(), zeros + text.size());
    } else {
        out += LastFourCharacters("000" + std::string(text));
    }
}

}  // namespace

// Each field gets the evaluated text unchanged when it is the text's own
// notation, and otherwise a text made from the address value.
void AppendDisplayText(std::string& out, DisplayField field, std::string_view text, const Evaluation& evaluation) {
    if (evaluation.outcome == Evaluation::Outcome::Refused) {
        if (field == DisplayField::Message) {
            out.append(text).append(kRefusalSuffix);
        } else {
            out += kInvalidMarker;
        }
        return;
    }
    const std::int32_t value = evaluation.value;
    const bool hexOutOfRange = evaluation.notation == nkHex && value > kHighestAddress;
    switch (field) {
        case DisplayField::Message: out += text; return;
        case DisplayField::Hex:
            if (evaluation.notation == nkHex) {
                AppendPaddedHex(out, text);
            } else {
                AppendHexText(out, value);
            }
            return;
        case DisplayField::TwoLevel:
            if (evaluation.notation == nkTwoLevel) {
                out += text;
            } else if (hexOutOfRange) {
                out += kInvalidMarker;
            } else {
                AppendTwoLevel(out, value);
            }
            return;
        case DisplayField::ThreeLevel:
            if (evaluation.notation == nkThreeLevel) {
                out += text;
            } else if (evaluation.notation == nkTwoLevel) {
                out += ThreeLevelFromTwoLevel(evaluation.mainText, evaluation.sub);
            } else if (hexOutOfRange) {
                out += kInvalidMarker;
            } else {
                AppendThreeLevel(out, value);
            }
            return;
    }
}

namespace {

DisplayTexts TextsOf(std::string_view text, const Evaluation& evaluation) {
    DisplayTexts texts;
    AppendDisplayText(texts.HexText, DisplayField::Hex, text, evaluation);
    AppendDisplayText(texts.TwoLevelText, DisplayField::TwoLevel, text, evaluation);
    AppendDisplayText(texts.ThreeLevelText, DisplayField::ThreeLevel, text, evaluation);
    if (evaluation.outcome == Evaluation::Outcome::Refused) {
        texts.MessageText.reserve(text.size() + kRefusalSuffix.size());
    }
    AppendDisplayText(texts.MessageText, DisplayField::Message, text, evaluation);
    texts.Refused = evaluation.outcome == Evaluation::Outcome::Refused;
    return texts;
}

Evaluation ReadThreeLevel(std::string_view text, const SlashPositions& slashes) noexcept {
    Evaluation evaluation{nkThreeLevel, Evaluation::Outcome::Unchanged};
    if (const auto value = ThreeLevelValue(text, slashes)) {
        evaluation.outcome = Evaluation::Outcome::Shown;
        evaluation.value = *value;
    }
    return evaluation;
}

Evaluation ReadTwoLevelText(std::string_view text, std::size_t slash) noexcept {
    Evaluation evaluation{nkTwoLevel, Evaluation::Outcome::Unchanged};
    if (const auto parts = ReadTwoLevel(text, slash)) {
        evaluation.outcome = Evaluation::Outcome::Shown;
        evaluation.value = parts->value;
        evaluation.sub = parts->sub;
        evaluation.mainText = parts->mainText;
    }
    return evaluation;
}

Evaluation ReadHex(std::string_view text) noexcept {
    Evaluation evaluation{nkHex, Evaluation::Outcome::Unchanged};
    if (const auto value = HexValue(text)) {
        evaluation.outcome = Evaluation::Outcome::Shown;
        evaluation.value = *value;
    }
    return evaluation;
}

std::optional<DisplayTexts> TextsIfShown(std::string_view text, const Evaluation& evaluation) {
    if (evaluation.outcome == Evaluation::Outcome::Unchanged) return std::nullopt;
    return TextsOf(text, evaluation);
}

}  // namespace

Evaluation Evaluate(std::string_view text) noexcept {
    const SlashPositions slashes = FindSlashes(text);
    switch (ClassifyNotation(text, slashes)) {
        case nkThreeLevel: return ReadThreeLevel(text, slashes);
        case nkTwoLevel: return ReadTwoLevelText(text, slashes.first);
        case nkHex: return ReadHex(text);
        case nkInvalid: break;
    }
    return Evaluation{nkInvalid, Evaluation::Outcome::Refused};
}

std::optional<DisplayTexts> ShowThreeLevel(std::string_view text) {
    return TextsIfShown(text, ReadThreeLevel(text, FindSlashes(text)));
}
std::optional<DisplayTexts> ShowTwoLevel(std::string_view text) {
    return TextsIfShown(text, ReadTwoLevelText(text, text.find('/')));
}
std::optional<DisplayTexts> ShowHex(std::string_view text) { return TextsIfShown(text, ReadHex(text)); }
DisplayTexts ShowInvalid(std::string_view text) { return TextsOf(text, Evaluation{nkInvalid, Evaluation::Outcome::Refused}); }

std::optional<DisplayTexts> EvaluateInput(std::string_view text) noexcept {
    try {
        return TextsIfShown(text, Evaluate(text));
    } catch (const std::bad_alloc&) {
        // An evaluation that cannot get its memory changes nothing, like one
        // whose parts cannot be read.
    }
    return std::nullopt;
}

}  // namespace trelo
