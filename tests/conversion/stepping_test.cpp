#include "conversion/stepping.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/row_names.h"

namespace trelo {
namespace {

struct StepCase {
    std::string hexField;
    std::string width;
    StepDirection direction;
    std::optional<std::string> next;
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << '"' << c.hexField << "\" " << (c.direction == StepDirection::Up ? '+' : '-') << " \"" << c.width << '"';
}

class StepAddressTest : public testing::TestWithParam<StepCase> {};

TEST_P(StepAddressTest, GivesTheNextHexTextOrNothing) {
    EXPECT_EQ(StepAddress(GetParam().hexField, GetParam().width, GetParam().direction), GetParam().next);
}

constexpr auto Up = StepDirection::Up;
constexpr auto Down = StepDirection::Down;

INSTANTIATE_TEST_SUITE_P(
    Table, StepAddressTest,
    testing::Values(StepCase{"", "1", Up, "0001"}, StepCase{"", "1", Down, "FFFFFFFF"},
                    StepCase{"000", "1", Up, "0001"}, StepCase{"0001", "1", Down, "0000"},
                    StepCase{"07FF", "1", Up, "0800"}, StepCase{"7FFF", "1", Up, "8000"},
                    StepCase{"7FF0", "256", Up, "80F0"}, StepCase{"7FFF", "256", Down, "7EFF"},
                    StepCase{"0B2C", "1", Up, "0B2D"}, StepCase{"07ff", "0", Up, "07FF"},
                    StepCase{"07FF", "300", Up, "092B"}, StepCase{"07FF", "-1", Up, "07FE"},
                    StepCase{"07FF", "-1", Down, "0800"}, StepCase{"8001", "1", Down, "8000"},
                    StepCase{"07FF", "$10", Up, "080F"}, StepCase{"07FF", " x10", Up, "080F"},
                    StepCase{"1/x", "1", Up, "0255"},
                    StepCase{"7FFFFFFF", "1", Up, "80000000"},  // wraps, no overflow
                    StepCase{"ungültig", "1", Up, std::nullopt}, StepCase{"FFFFF805", "1", Up, std::nullopt},
                    StepCase{"07FF", "abc", Up, std::nullopt}, StepCase{"07FF", "5 ", Up, std::nullopt},
                    StepCase{"07FF", "", Up, std::nullopt}),
    [](const testing::TestParamInfo<StepCase>& info) {
        return testing_support::RowName(info.index, info.param.hexField + "_by_" + info.param.width);
    });

}  // namespace
}  // namespace trelo
