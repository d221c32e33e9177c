#include "cli/records.h"

#include "conversion/stepping.h"

namespace trelo::cli {

Record EvaluateRecord(std::string_view input) {
    return Record{std::string(input), ClassifyNotation(input), EvaluateInput(input)};
}

std::string_view HexFieldAfter(const Record& record) noexcept {
    return record.texts ? std::string_view(record.texts->HexText) : std::string_view(record.input);
}

Record StepRecord(std::string_view hexField, std::string_view stepWidth) {
    const auto next = StepAddress(hexField, stepWidth, StepDirection::Up);
    if (!next) return Record{std::string(hexField), ClassifyNotation(hexField), std::nullopt};
    return EvaluateRecord(*next);
}

}  // namespace trelo::cli
