#include "conversion/notations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/row_names.h"

namespace trelo {
namespace {

struct ClassifyCase {
    std::string text;
    NotationKind kind;
};

class ClassifyNotationTest : public testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyNotationTest, RecognisesTheNotation) {
    EXPECT_EQ(ClassifyNotation(GetParam().text), GetParam().kind) << "text: \"" << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClassifyNotationTest,
    testing::Values(ClassifyCase{"", nkHex}, ClassifyCase{"0", nkHex}, ClassifyCase{"8", nkHex},
                    ClassifyCase{"7FFF", nkHex}, ClassifyCase{"7fff", nkHex},
                    ClassifyCase{"8000", nkInvalid}, ClassifyCase{"FFFF", nkInvalid},
                    ClassifyCase{"12345", nkInvalid}, ClassifyCase{"00001", nkInvalid},
                    ClassifyCase{" 1", nkInvalid}, ClassifyCase{"$1F", nkInvalid}, ClassifyCase{"G", nkInvalid},
                    ClassifyCase{"1/2", nkTwoLevel}, ClassifyCase{"a/b", nkTwoLevel}, ClassifyCase{"/", nkTwoLevel},
                    ClassifyCase{"1/2/3", nkThreeLevel}, ClassifyCase{"//", nkThreeLevel},
                    ClassifyCase{"/1/2", nkThreeLevel}, ClassifyCase{"1/2/3/4", nkInvalid},
                    ClassifyCase{"///", nkInvalid},
                    // A non-ASCII character or a stray byte is never a hex digit.
                    ClassifyCase{"€", nkInvalid}, ClassifyCase{"7ü", nkInvalid}, ClassifyCase{"ü/1", nkTwoLevel},
                    ClassifyCase{"\xFF", nkInvalid}, ClassifyCase{"1\xC0\xAF" "2", nkInvalid}),
    testing_support::RowNameOfText{});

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
}

// One row: a text and what two conversions of the same route give, or
// nothing when the text cannot be read in the route's notation.
struct ConversionCase {
    std::string text;
    std::optional<std::string> toHex;
    std::optional<std::string> toOther;
};

void PrintTo(const ConversionCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// A conversion of the text once it is read: nothing when the reading fails.
template <class Conversion>
std::optional<std::string> Converted(const AddressReading& reading, Conversion&& convert) {
    if (!reading.readable) return std::nullopt;
    return convert(reading).ToString();
}

class ThreeLevelConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(ThreeLevelConversionTest, ComputesTheValueAndWraps) {
    const AddressReading reading = ReadThreeLevel(GetParam().text);
    EXPECT_EQ(Converted(reading, ThreeLevelToHex), GetParam().toHex);
    EXPECT_EQ(Converted(reading, ThreeLevelToTwoLevel), GetParam().toOther);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThreeLevelConversionTest,
    testing::Values(ConversionCase{"1/2/3", "0A03", "1/515"}, ConversionCase{"31/7/255", "FFFF", "31/2047"},
                    ConversionCase{"0/0/300", "012C", "0/300"}, ConversionCase{"0/0/-1", "FFFFFFFF", "0/-1"},
                    ConversionCase{"1048576/0/0", "80000000", "-1048576/0"},
                    ConversionCase{" 01/2/3", "0A03", "1/515"},
                    // Parts of five digits and more are written whole.
                    ConversionCase{"10000/0/0", "1388000", "10000/0"},
                    ConversionCase{"0/0/123456", "1E240", "60/576"},
                    ConversionCase{"1/x/3", std::nullopt, std::nullopt},
                    ConversionCase{"//", std::nullopt, std::nullopt}),
    testing_support::RowNameOfText{});

class TwoLevelConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(TwoLevelConversionTest, ComputesHexAndCopiesTheMainPart) {
    const AddressReading reading = ReadTwoLevel(GetParam().text);
    EXPECT_EQ(Converted(reading, TwoLevelToHex), GetParam().toHex);
    EXPECT_EQ(Converted(reading, TwoLevelToThreeLevel), GetParam().toOther);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TwoLevelConversionTest,
    testing::Values(ConversionCase{"1/-300", "06D4", "1/-1/-44"}, ConversionCase{"0/2048", "0800", "0/8/0"},
                    ConversionCase{"$A/$B", "500B", "$A/0/11"}, ConversionCase{"2147483647/0", "FFFFF800", "2147483647/0/0"},
                    ConversionCase{"-2147483648/0", "0000", "-2147483648/0/0"},
                    ConversionCase{" 01/515", "0A03", " 01/2/3"},
                    ConversionCase{"0/10000", "2710", "0/39/16"},
                    ConversionCase{"abc/5", std::nullopt, std::nullopt},
                    ConversionCase{"1/x", std::nullopt, std::nullopt}),
    testing_support::RowNameOfText{});

class HexConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(HexConversionTest, GivesTheMarkerAboveTheAddressRange) {
    const AddressReading reading = ReadHex(GetParam().text);
    EXPECT_EQ(Converted(reading, HexToTwoLevel), GetParam().toHex);
    EXPECT_EQ(Converted(reading, HexToThreeLevel), GetParam().toOther);
}

INSTANTIATE_TEST_SUITE_P(Table, HexConversionTest,
                         testing::Values(ConversionCase{"7FFF", "15/2047", "15/7/255"},
                                         ConversionCase{"", "0/0", "0/0/0"},
                                         ConversionCase{"8000", "ungültig", "ungültig"},
                                         ConversionCase{"a03", "1/515", "1/2/3"},
                                         // Non-digits can wrap the value below zero: it is split
                                         // by truncating division, toward zero.
                                         ConversionCase{"7ZZZZZZZ", "-1004885/-684", "-1004885/-2/-172"},
                                         ConversionCase{"80000000", std::nullopt, std::nullopt}),
    testing_support::RowNameOfText{});

}  // namespace
}  // namespace trelo
