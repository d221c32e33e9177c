#include "conversion/evaluation.h"

#include <new>

#include "conversion/characters.h"
#include "conversion/hex_reading.h"
#include "conversion/notations.h"

namespace trelo {
namespace {

std::string LastFourCharacters(const std::string& text) {
    const std::size_t count = CountCharacters(text, text.size());
    std::size_t pos = 0;
    for (std::size_t skip = count > 4 ? count - 4 : 0; skip > 0; --skip) {
        pos += CharacterLength(text, pos);
    }
    return text.substr(pos);
}

}  // namespace

std::optional<DisplayTexts> ShowThreeLevel(std::string_view text) {
    auto hex = ThreeLevelToHex(text);
    if (!hex) return std::nullopt;
    auto twoLevel = ThreeLevelToTwoLevel(text);
    if (!twoLevel) return std::nullopt;
    return DisplayTexts{std::move(*hex), std::move(*twoLevel), std::string(text), std::string(text), false};
}

std::optional<DisplayTexts> ShowTwoLevel(std::string_view text) {
    auto hex = TwoLevelToHex(text);
    if (!hex) return std::nullopt;
    auto threeLevel = TwoLevelToThreeLevel(text);
    if (!threeLevel) return std::nullopt;
    return DisplayTexts{std::move(*hex), std::string(text), std::move(*threeLevel), std::string(text), false};
}

std::optional<DisplayTexts> ShowHex(std::string_view text) {
    std::string padded = "000";
    padded += text;
    auto hex = LastFourCharacters(padded);
    auto twoLevel = HexToTwoLevel(text);
    if (!twoLevel) return std::nullopt;
    auto threeLevel = HexToThreeLevel(text);
    if (!threeLevel) return std::nullopt;
    return DisplayTexts{std::move(hex), std::move(*twoLevel), std::move(*threeLevel), std::string(text), false};
}

DisplayTexts ShowInvalid(std::string_view text) {
    std::string message(text);
    message += kRefusalSuffix;
    const std::string marker(kInvalidMarker);
    return DisplayTexts{marker, marker, marker, std::move(message), true};
}

std::optional<DisplayTexts> EvaluateInput(std::string_view text) noexcept {
    try {
        switch (ClassifyNotation(text)) {
            case nkThreeLevel: return ShowThreeLevel(text);
            case nkTwoLevel: return ShowTwoLevel(text);
            case nkHex: return ShowHex(text);
            case nkInvalid: return ShowInvalid(text);
        }
    } catch (const std::bad_alloc&) {
        // An evaluation that cannot get its memory changes nothing, like one
        // whose parts cannot be read.
    }
    return std::nullopt;
}

}  // namespace trelo
