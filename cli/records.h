// The records that trelo-cli prints: one evaluation each, as the window would
// show it when the user leaves a notation field or presses "+".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "conversion/evaluation.h"

namespace trelo::cli {

enum class Outcome {
    Shown,       // all three notations
    Refused,     // "ungültig" in each notation
    Unchanged,   // a part that is no number: the window would change nothing
    NotStepped,  // a press of "+" that the window would ignore
    NotUtf8,     // a line that is not UTF-8, which no field can hold
};

// A text and what became of it; `input` refers to text that the caller keeps.
struct Record {
    std::string_view input;
    Outcome outcome = Outcome::Refused;
    // The notation found, and for Shown and Refused what the fields show.
    Evaluation evaluation{};
    // False when `input` may hold bytes that are not UTF-8.
    bool utf8 = true;
    // Where a text that is not UTF-8 came from: "line" 3, "argument" 1.
    std::string_view origin{};
    std::size_t number = 0;
};

// Evaluates `input`. The record is only meant for a text that is valid UTF-8,
// but reading any bytes is safe, so the check may come after it.
[[nodiscard]] Record EvaluateRecord(std::string_view input) noexcept;
// The same, written into `record`, every field: for the millions of lines of
// standard input, one record is kept and written in place, not made and
// copied for each line.
void EvaluateRecord(std::string_view input, Record& record) noexcept;

// The record of a text that is not valid UTF-8: `origin` and `number` name it.
[[nodiscard]] Record NotUtf8Record(std::string_view input, std::string_view origin, std::size_t number) noexcept;

// Walks from record to record with presses of "+", as the window does: each
// step starts from the hex field as the record before left it.
class StepWalk {
public:
    explicit StepWalk(std::string stepWidth) : stepWidth_(std::move(stepWidth)) {}

    // Starts from the hex field as `record` left it: the shown hex text, or
    // the record's own text when nothing was shown (as if typed there).
    void StartAfter(const Record& record);

    // One press of "+". When the step cannot be made, the record is
    // NotStepped and holds the hex field's text. Valid until the next call.
    [[nodiscard]] Record Step();

private:
    std::string stepWidth_;
    std::string hexField_;
    std::string stepText_;
    bool hexFieldIsUtf8_ = true;
};

}  // namespace trelo::cli
