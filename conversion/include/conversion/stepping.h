// One press of the "+" or "-" button: the next hex text to evaluate.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trelo {

enum class StepDirection { Up, Down };

// Reads the hex field's text with HexValue and the step width with
// ParseInteger, adds the width for Up or subtracts it for Down (wrapping at 32
// bits) and returns the hex text of the result, which may lie outside the
// address range and is then refused by the evaluation.
// Returns nothing when either text cannot be read: the step then does nothing.
[[nodiscard]] std::optional<std::string> StepAddress(std::string_view hexFieldText,
                                                     std::string_view stepWidthText,
                                                     StepDirection direction);

}  // namespace trelo
