#include "conversion/characters.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/row_names.h"

namespace trelo {
namespace {

struct LengthCase {
    std::string text;
    std::size_t length;
};

class CharacterLengthTest : public testing::TestWithParam<LengthCase> {};

TEST_P(CharacterLengthTest, MeasuresTheFirstCharacter) {
    EXPECT_EQ(CharacterLength(GetParam().text, 0), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(
    WellFormedAndMalformed, CharacterLengthTest,
    testing::Values(LengthCase{"a", 1}, LengthCase{"\xC3\xBC", 2}, LengthCase{"\xE2\x82\xAC", 3},
                    LengthCase{"\xF0\x9F\x98\x80", 4},
                    LengthCase{"\xC3", 1},              // sequence cut off at the end
                    LengthCase{"\xE2\x82", 1},          // cut off after two of three bytes
                    LengthCase{"\xC0\xAF", 1},          // overlong slash
                    LengthCase{"\xED\xA0\x80", 1},      // surrogate
                    LengthCase{"\xF4\x90\x80\x80", 1},  // above U+10FFFF
                    LengthCase{"\x80", 1}, LengthCase{"\xFF", 1}),
    testing_support::RowNameOfText{});

TEST(CountCharactersTest, CountsCodePointsAndStopsAfterTheLimit) {
    EXPECT_EQ(CountCharacters("ungültig", 100), 8u);
    EXPECT_EQ(CountCharacters("\xE2\x82", 100), 2u);  // each stray byte is a character
    EXPECT_EQ(CountCharacters("", 100), 0u);
    EXPECT_EQ(CountCharacters("abcdef", 3), 4u);
}

TEST(IsValidUtf8Test, AcceptsWellFormedTextOnly) {
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("1/2/3 ungültig €"));
    EXPECT_FALSE(IsValidUtf8("1/2\xFF"));
    EXPECT_FALSE(IsValidUtf8("\xC3"));
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));
}

}  // namespace
}  // namespace trelo
