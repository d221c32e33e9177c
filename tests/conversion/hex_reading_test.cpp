#include "conversion/hex_reading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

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
                    HexValueCase{"\xFF" "1", 20 * 16 + 1}));

TEST(HexValueTest, LimitCountsCharactersNotBytes) {
    const std::string longest = std::string(4094, '0') + "ü1";  // 4096 characters in 4097 bytes
    EXPECT_EQ(HexValue(longest), 20 * 16 + 1);
    EXPECT_EQ(HexValue("0" + longest), std::nullopt);
    EXPECT_EQ(HexValue(std::string(20000, 'x')), std::nullopt);
}

TEST(HexDigitValueTest, KnowsOnlyAsciiHexDigits) {
    EXPECT_EQ(HexDigitValue("0"), 0);
    EXPECT_EQ(HexDigitValue("9"), 9);
    EXPECT_EQ(HexDigitValue("a"), 10);
    EXPECT_EQ(HexDigitValue("F"), 15);
    EXPECT_EQ(HexDigitValue("g"), 20);
    EXPECT_EQ(HexDigitValue("ü"), 20);
    EXPECT_EQ(HexDigitValue("Ä"), 20);
    EXPECT_EQ(HexDigitValue(" "), 20);
}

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
                    ClassifyCase{"\xFF", nkInvalid}, ClassifyCase{"1\xC0\xAF" "2", nkInvalid}));

}  // namespace
}  // namespace trelo
