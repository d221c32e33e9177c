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

// The weights of the main and middle groups in an address value.
constexpr std::int32_t kMainWeight = 2048;
constexpr std::int32_t kMiddleWeight = 256;

// The writers of WritePlainDisplayText: the digits go straight to their
// place, one byte each. A text made first and then copied would be read back
// while its bytes are still on their way to memory, which stalls the copy.

char* CopyText(char* out, std::string_view text) noexcept {
    for (const char c : text) *out++ = c;
    return out;
}

// The shortest decimal form, "-" before a negative value.
char* WriteDecimal(char* out, std::int32_t value) noexcept {
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0U - magnitude;
    }
    std::size_t digits = 1;
    for (std::uint32_t power = 10; digits < 10 && magnitude >= power; power *= 10) ++digits;
    char* const end = out + digits;
    for (char* place = end; place != out; magnitude /= 10) *--place = static_cast<char>('0' + magnitude % 10);
    return end;
}

// The 32-bit pattern as upper-case hex digits, at least four of them.
char* WriteHex(char* out, std::int32_t value) noexcept {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    const auto pattern = static_cast<std::uint32_t>(value);
    std::size_t length = 4;
    while (length < 8 && (pattern >> (4 * length)) != 0) ++length;
    for (std::size_t place = length; place-- > 0;) *out++ = kDigits[(pattern >> (4 * place)) & 0xF];
    return out;
}

char* WriteZeros(char* out, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) *out++ = '0';
    return out;
}

// "main/sub" of a value, split by division truncated toward zero.
char* WriteTwoLevel(char* out, std::int32_t value) noexcept {
    out = WriteDecimal(out, value / kMainWeight);
    *out++ = '/';
    return WriteDecimal(out, value % kMainWeight);
}

// "/middle/sub" of the part below the main group.
char* WriteMiddleAndSub(char* out, std::int32_t belowMain) noexcept {
    *out++ = '/';
    out = WriteDecimal(out, belowMain / kMiddleWeight);
    *out++ = '/';
    return WriteDecimal(out, belowMain % kMiddleWeight);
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

// Flattened: the writers above inlined here, one call per field in all.
[[gnu::flatten]] char* WritePlainDisplayText(char* out, DisplayField field, std::string_view text,
                                             const Evaluation& evaluation) noexcept {
    if (field == DisplayField::Message) return CopyText(out, text);
    const std::int32_t value = evaluation.value;
    switch (evaluation.notation) {
        case nkThreeLevel:
            switch (field) {
                case DisplayField::Hex: return WriteHex(out, value);
                case DisplayField::TwoLevel: return WriteTwoLevel(out, value);
                default: return CopyText(out, text);
            }
        case nkTwoLevel:
            switch (field) {
                case DisplayField::Hex: return WriteHex(out, value);
                case DisplayField::TwoLevel: return CopyText(out, text);
                default: return WriteMiddleAndSub(CopyText(out, evaluation.mainText), evaluation.sub);
            }
        case nkHex:
            // A plain hex text is at most four hex digits, at most 7FFF.
            switch (field) {
                case DisplayField::Hex: return CopyText(WriteZeros(out, std::min<std::size_t>(3, 4 - text.size())), text);
                case DisplayField::TwoLevel: return WriteTwoLevel(out, value);
                default: return WriteMiddleAndSub(WriteDecimal(out, value / kMainWeight), value % kMainWeight);
            }
        case nkInvalid: break;
    }
    return out;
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
