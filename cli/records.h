// The records that trelo-cli prints: one evaluation each, as the window would
// show it when the user leaves a notation field or presses "+".
#pragma once

#include <string>
#include <string_view>

#include "conversion/evaluation.h"

namespace trelo::cli {

using Outcome = Evaluation::Outcome;

// An evaluated text; `input` refers to text that the caller keeps.
struct Record {
    std::string_view input;
    Evaluation evaluation;

    [[nodiscard]] Outcome outcome() const noexcept { return evaluation.outcome; }
};

[[nodiscard]] Record EvaluateRecord(std::string_view input) noexcept;

// Walks from record to record with presses of "+", as the window does: each
// step starts from the hex field as the record before left it.
class StepWalk {
public:
    explicit StepWalk(std::string stepWidth) : stepWidth_(std::move(stepWidth)) {}

    // Starts from the hex field as `record` left it: the shown hex text, or
    // the record's own text when nothing was shown (as if typed there).
    void StartAfter(const Record& record);

    // One press of "+". When the step cannot be made, the record holds the
    // hex field's text, unchanged. The record is valid until the next call.
    [[nodiscard]] Record Step();

private:
    std::string stepWidth_;
    std::string hexField_;
    std::string stepText_;
};

}  // namespace trelo::cli
