#include "conversion/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/row_names.h"

namespace trelo {
namespace {

struct HexValueCase {
    std::string text;
    std::optional<std::int32_t> value;
};

class HexValueTest : public testing::TestWithParam<HexValueCase> {};

TEST_P(HexValueTest, ReadsEachPlace) { EXPECT_EQ(HexValue(GetParam().text), GetParam().value); }

constexpr std::int32_t Wrapped(std::int64_t sum) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(sum)); }

INSTANTIATE_TEST_SUITE_P(
    Table, HexValueTest,
    testing::Values(HexValueCase{"7FFF", 32767}, HexValueCase{"a03", 2563}, HexValueCase{"", 0},
                    HexValueCase{"G", 20}, HexValueCase{"1G", 36},
                    HexValueCase{"ZZZZ", 20 * 4096 + 20 * 256 + 20 * 16 + 20},
                    HexValueCase{"$10", 20 * 256 + 16},
                    HexValueCase{"1/2/3", 1 * 65536 + 20 * 4096 + 2 * 256 + 20 * 16 + 3},
                    HexValueCase{"7FFFFFFF", 2147483647}, HexValueCase{"000000000001", 1},
                    HexValueCase{"7ZZZZZZZ", Wrapped(7LL * 0x10000000 + 20LL * 0x1111111)},
                    HexValueCase{"80000000", std::nullopt}, HexValueCase{"ungültig", std::nullopt},
                    HexValueCase{"100000000", std::nullopt}, HexValueCase{"G0000000", std::nullopt},
                    HexValueCase{std::string(4097, '0'), std::nullopt},
                    HexValueCase{std::string(4096, '0'), 0},
                    // A non-ASCII character counts as one place, whatever its bytes.
                    HexValueCase{"ü1", 20 * 16 + 1}, HexValueCase{"€", 20},
                    HexValueCase{"\xFF" "1", 20 * 16 + 1}),
    testing_support::RowNameOfText{});

TEST(HexValueTest, LimitCountsCharactersNotBytes) {
    const std::string longest = std::string(4094, '0') + "ü1";  // 4096 characters in 4097 bytes
    EXPECT_EQ(HexValue(longest), 20 * 16 + 1);
    EXPECT_EQ(HexValue("0" + longest), std::nullopt);
    EXPECT_EQ(HexValue(std::string(20000, 'x')), std::nullopt);
}

struct DigitCase {
    std::string text;
    int value;
};

class HexDigitValueTest : public testing::TestWithParam<DigitCase> {};

// A character and, for a one-byte character, the byte give the same value.
TEST_P(HexDigitValueTest, KnowsOnlyAsciiHexDigits) {
    const std::string& character = GetParam().text;
    EXPECT_EQ(HexDigitValue(character), GetParam().value);
    if (character.size() == 1) {
        EXPECT_EQ(HexDigitValue(character.front()), GetParam().value);
    }
}

// The digits and letters at each end of their ranges, and their neighbours.
INSTANTIATE_TEST_SUITE_P(
    Table, HexDigitValueTest,
    testing::Values(DigitCase{"0", 0}, DigitCase{"9", 9}, DigitCase{"a", 10}, DigitCase{"f", 15},
                    DigitCase{"A", 10}, DigitCase{"F", 15}, DigitCase{"/", 20}, DigitCase{":", 20},
                    DigitCase{"@", 20}, DigitCase{"G", 20}, DigitCase{"`", 20}, DigitCase{"g", 20},
                    DigitCase{" ", 20}, DigitCase{"ü", 20}, DigitCase{"Ä", 20}, DigitCase{"\xFF", 20},
                    DigitCase{"", 20}, DigitCase{"12", 20}),
    testing_support::RowNameOfText{});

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
                    ParseCase{"99999999999999999999", std::nullopt}),
    testing_support::RowNameOfText{});

}  // namespace
}  // namespace trelo
