#include "conversion/evaluation.h"

#include <algorithm>
#include <array>
#include <new>

#include "conversion/characters.h"
#include "conversion/hex_reading.h"
#include "conversion/notations.h"

namespace trelo {

std::size_t DisplayTextBound(std::string_view text) noexcept {
    return text.size() + kRefusalSuffix.size() + kMaxValueTextLength;
}

namespace {

// The last four characters of "000" + text: `zeros` zeros (as many as the
// text lacks, at most three), then `taken`, the text or its last four characters.
struct PaddedHex {
    std::size_t zeros;
    std::string_view taken;
};

PaddedHex PadHex(std::string_view text) noexcept {
    const std::size_t characters = IsAscii(text) ? text.size() : CountCharacters(text, text.size());
    const std::size_t skip = characters + 3 > 4 ? characters + 3 - 4 : 0;
    const std::size_t zeros = skip < 3 ? 3 - skip : 0;
    std::size_t pos = 0;
    for (std::size_t skipped = 3 - zeros; skipped < skip; ++skipped) pos += CharacterLength(text, pos);
    return {zeros, text.substr(pos)};
}

// Where a field's text goes: appended to a string, or written to a buffer
// with room for it. Both get the same calls from EmitDisplayText.
class StringSink {
public:
    explicit StringSink(std::string& out) noexcept : out_(out) {}
    void Take(std::string_view text) { out_.append(text); }
    void Zeros(std::size_t count) { out_.append(count, '0'); }
    void Make(std::size_t (*write)(char*, std::int32_t) noexcept, std::int32_t value) {
        std::array<char, kMaxValueTextLength> made;
        out_.append(made.data(), write(made.data(), value));
    }

private:
    std::string& out_;
};

class BufferSink {
public:
    explicit BufferSink(char* out) noexcept : end_(out) {}
    void Take(std::string_view text) noexcept { end_ = std::copy(text.begin(), text.end(), end_); }
    void Zeros(std::size_t count) noexcept { end_ = std::fill_n(end_, count, '0'); }
    void Make(std::size_t (*write)(char*, std::int32_t) noexcept, std::int32_t value) noexcept {
        end_ += write(end_, value);
    }
    [[nodiscard]] char* end() const noexcept { return end_; }

private:
    char* end_;
};

// Each field gets the evaluated text unchanged when it is the text's own
// notation, and otherwise a text made from the address value.
template <class Sink>
void EmitDisplayText(Sink& sink, DisplayField field, std::string_view text, const Evaluation& evaluation) {
    if (evaluation.outcome == Evaluation::Outcome::Refused) {
        if (field == DisplayField::Message) {
            sink.Take(text);
            sink.Take(kRefusalSuffix);
        } else {
            sink.Take(kInvalidMarker);
        }
        return;
    }
    const std::int32_t value = evaluation.value;
    const bool hexOutOfRange = evaluation.notation == nkHex && value > kHighestAddress;
    switch (field) {
        case DisplayField::Message: sink.Take(text); return;
        case DisplayField::Hex:
            if (evaluation.notation == nkHex) {
                const PaddedHex padded = PadHex(text);
                sink.Zeros(padded.zeros);
                sink.Take(padded.taken);
            } else {
                sink.Make(WriteHexText, value);
            }
            return;
        case DisplayField::TwoLevel:
            if (evaluation.notation == nkTwoLevel) {
                sink.Take(text);
            } else if (hexOutOfRange) {
                sink.Take(kInvalidMarker);
            } else {
                sink.Make(WriteTwoLevel, value);
            }
            return;
        case DisplayField::ThreeLevel:
            if (evaluation.notation == nkThreeLevel) {
                sink.Take(text);
            } else if (evaluation.notation == nkTwoLevel) {
                sink.Take(evaluation.mainText);
                sink.Make(WriteMiddleAndSub, evaluation.sub);
            } else if (hexOutOfRange) {
                sink.Take(kInvalidMarker);
            } else {
                sink.Make(WriteThreeLevel, value);
            }
            return;
    }
}

}  // namespace

std::size_t WriteDisplayText(char* out, DisplayField field, std::string_view text,
                             const Evaluation& evaluation) noexcept {
    BufferSink sink(out);
    EmitDisplayText(sink, field, text, evaluation);
    return static_cast<std::size_t>(sink.end() - out);
}

void AppendDisplayText(std::string& out, DisplayField field, std::string_view text, const Evaluation& evaluation) {
    StringSink sink(out);
    EmitDisplayText(sink, field, text, evaluation);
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

// Shown with its value when the value could be read, otherwise unchanged.
Evaluation ReadValue(NotationKind notation, std::optional<std::int32_t> value) noexcept {
    if (!value) return Evaluation{notation, Evaluation::Outcome::Unchanged};
    return Evaluation{notation, Evaluation::Outcome::Shown, *value};
}

Evaluation ReadThreeLevel(std::string_view text, const SlashPositions& slashes) noexcept {
    return ReadValue(nkThreeLevel, ThreeLevelValue(text, slashes));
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

Evaluation ReadHex(std::string_view text) noexcept { return ReadValue(nkHex, HexValue(text)); }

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
