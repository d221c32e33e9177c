#include "conversion/stepping.h"

#include <cstdint>

#include "conversion/notations.h"

namespace trelo {

std::optional<std::string> StepAddress(std::string_view hexFieldText, std::string_view stepWidthText,
                                       StepDirection direction) {
    const auto address = HexValue(hexFieldText);
    if (!address) return std::nullopt;
    const auto width = ParseInteger(stepWidthText);
    if (!width) return std::nullopt;
    const auto from = static_cast<std::uint32_t>(*address);
    const auto by = static_cast<std::uint32_t>(*width);
    return HexText(static_cast<std::int32_t>(direction == StepDirection::Up ? from + by : from - by));
}

}  // namespace trelo
