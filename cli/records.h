// The records that trelo-cli prints: one evaluation each, as the window would
// show it when the user leaves a notation field or presses "+".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "conversion/evaluation.h"
#include "conversion/hex_reading.h"

namespace trelo::cli {

enum class Outcome { Shown, Refused, Unchanged };

struct Record {
    std::string input;
    NotationKind notation = nkInvalid;
    // The four texts the window would show; none when it would change nothing.
    std::optional<DisplayTexts> texts;

    [[nodiscard]] Outcome outcome() const noexcept {
        if (!texts) return Outcome::Unchanged;
        return texts->Refused ? Outcome::Refused : Outcome::Shown;
    }
};

[[nodiscard]] Record EvaluateRecord(std::string_view input);

// The hex field's text after the record, as a step would read it: the shown
// hex text, or the record's own text when nothing was shown (as if typed there).
[[nodiscard]] std::string_view HexFieldAfter(const Record& record) noexcept;

// One press of "+" with `stepWidth` from the hex field's text. When the step
// cannot be made the record holds that text, unchanged.
[[nodiscard]] Record StepRecord(std::string_view hexField, std::string_view stepWidth);

}  // namespace trelo::cli
