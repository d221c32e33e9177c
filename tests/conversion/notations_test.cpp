#include "conversion/notations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace trelo {
namespace {

struct ParseCase {
    std::string text;
    std::optional<std::int32_t> value;
};

class ParseIntegerTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseIntegerTest, ReadsOnlyWholeIntegers) {
    EXPECT_EQ(ParseInteger(GetParam().text), GetParam().value) << "text: \"" << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseIntegerTest,
    testing::Values(ParseCase{"  12", 12}, ParseCase{"12 ", std::nullopt}, ParseCase{"+7", 7},
                    ParseCase{"- 7", std::nullopt}, ParseCase{"+-7", std::nullopt}, ParseCase{"0x10", 16},
                    ParseCase{"x10", 16}, ParseCase{"$10", 16}, ParseCase{"0X1f", 31}, ParseCase{"X1f", 31},
                    ParseCase{"$", std::nullopt}, ParseCase{"x", std::nullopt}, ParseCase{"0x", std::nullopt},
                    ParseCase{"1.0", std::nullopt}, ParseCase{"1e3", std::nullopt},
                    ParseCase{"2147483647", 2147483647}, ParseCase{"2147483648", std::nullopt},
                    ParseCase{"-2147483648", INT32_MIN}, ParseCase{"-2147483649", std::nullopt},
                    ParseCase{"$100000000", std::nullopt}, ParseCase{"$000000000FF", 255},
                    ParseCase{"$FFFFFFFF", -1}, ParseCase{"$80000000", INT32_MIN}, ParseCase{"-$FFFFFFFF", 1},
                    ParseCase{"-$10", -16}, ParseCase{"\t5", std::nullopt}, ParseCase{"0", 0},
                    ParseCase{"007", 7}, ParseCase{"-0", 0}, ParseCase{"", std::nullopt},
                    ParseCase{"   ", std::nullopt}, ParseCase{"-", std::nullopt}, ParseCase{"$-5", std::nullopt},
                    ParseCase{"１", std::nullopt},  // a full-width digit is no digit
                    ParseCase{"99999999999999999999", std::nullopt}));

TEST(SplittingTest, SplitsAtTheFirstSlash) {
    EXPECT_EQ(TextBeforeSlash("1/2/3"), "1");
    EXPECT_EQ(TextBeforeSlash("/2"), "");
    EXPECT_EQ(TextAfterSlash("1/2/3"), "2/3");
    EXPECT_EQ(TextAfterSlash("1/"), "");
    EXPECT_EQ(TextAfterSlash("12"), "12");
    EXPECT_EQ(MiddleGroupText(" 1/ 2 /3"), " 2 ");
    EXPECT_EQ(MiddleGroupText("//"), "");
}

TEST(OutputFormTest, HexTextHasAtLeastFourUpperCaseDigits) {
    EXPECT_EQ(HexText(0), "0000");
    EXPECT_EQ(HexText(0xA03), "0A03");
    EXPECT_EQ(HexText(0x12345), "12345");
    EXPECT_EQ(HexText(-1), "FFFFFFFF");
    EXPECT_EQ(HexText(INT32_MIN), "80000000");
    EXPECT_EQ(DecimalText(INT32_MIN), "-2147483648");
    EXPECT_EQ(DecimalText(0), "0");
}

// One row: a text and what two conversions of the same route give, or
// nothing when the route fails. An empty expectation column is not checked.
struct ConversionCase {
    std::string text;
    std::optional<std::string> toHex;
    std::optional<std::string> toOther;
};

class ThreeLevelConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(ThreeLevelConversionTest, ComputesTheValueAndWraps) {
    EXPECT_EQ(ThreeLevelToHex(GetParam().text), GetParam().toHex);
    EXPECT_EQ(ThreeLevelToTwoLevel(GetParam().text), GetParam().toOther);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThreeLevelConversionTest,
    testing::Values(ConversionCase{"1/2/3", "0A03", "1/515"}, ConversionCase{"31/7/255", "FFFF", "31/2047"},
                    ConversionCase{"0/0/300", "012C", "0/300"}, ConversionCase{"0/0/-1", "FFFFFFFF", "0/-1"},
                    ConversionCase{"1048576/0/0", "80000000", "-1048576/0"},
                    ConversionCase{" 01/2/3", "0A03", "1/515"},
                    ConversionCase{"1/x/3", std::nullopt, std::nullopt},
                    ConversionCase{"//", std::nullopt, std::nullopt}));

class TwoLevelConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(TwoLevelConversionTest, ComputesHexAndCopiesTheMainPart) {
    EXPECT_EQ(TwoLevelToHex(GetParam().text), GetParam().toHex);
    EXPECT_EQ(TwoLevelToThreeLevel(GetParam().text), GetParam().toOther);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TwoLevelConversionTest,
    testing::Values(ConversionCase{"1/-300", "06D4", "1/-1/-44"}, ConversionCase{"0/2048", "0800", "0/8/0"},
                    ConversionCase{"$A/$B", "500B", "$A/0/11"}, ConversionCase{"2147483647/0", "FFFFF800", "2147483647/0/0"},
                    ConversionCase{"-2147483648/0", "0000", "-2147483648/0/0"},
                    ConversionCase{" 01/515", "0A03", " 01/2/3"},
                    // The 3-level route reads only the sub part.
                    ConversionCase{"abc/5", std::nullopt, "abc/0/5"},
                    ConversionCase{"1/x", std::nullopt, std::nullopt}));

class HexConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(HexConversionTest, GivesTheMarkerAboveTheAddressRange) {
    EXPECT_EQ(HexToTwoLevel(GetParam().text), GetParam().toHex);
    EXPECT_EQ(HexToThreeLevel(GetParam().text), GetParam().toOther);
}

INSTANTIATE_TEST_SUITE_P(Table, HexConversionTest,
                         testing::Values(ConversionCase{"7FFF", "15/2047", "15/7/255"},
                                         ConversionCase{"", "0/0", "0/0/0"},
                                         ConversionCase{"8000", "ungültig", "ungültig"},
                                         ConversionCase{"a03", "1/515", "1/2/3"},
                                         ConversionCase{"80000000", std::nullopt, std::nullopt}));

}  // namespace
}  // namespace trelo
