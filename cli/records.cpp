#include "cli/records.h"

#include "conversion/stepping.h"

namespace trelo::cli {

Record EvaluateRecord(std::string_view input) noexcept { return Record{input, Evaluate(input)}; }

void StepWalk::StartAfter(const Record& record) {
    if (record.outcome() == Outcome::Unchanged) {
        hexField_.assign(record.input);
        return;
    }
    hexField_.clear();
    AppendDisplayText(hexField_, DisplayField::Hex, record.input, record.evaluation);
}

Record StepWalk::Step() {
    auto next = StepAddress(hexField_, stepWidth_, StepDirection::Up);
    if (!next) {
        Evaluation unchanged{{ClassifyNotation(hexField_)}};
        unchanged.outcome = Outcome::Unchanged;
        return Record{hexField_, unchanged};
    }
    stepText_ = std::move(*next);
    const Record record = EvaluateRecord(stepText_);
    StartAfter(record);
    return record;
}

}  // namespace trelo::cli
