// Runs the built trelo-cli as a process, as scripts do.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

using trelo::testing::InputSource;
using trelo::testing::OutputTarget;
using trelo::testing::ProcessResult;
using trelo::testing::ProcessSetup;

ProcessResult RunCli(const std::vector<std::string>& arguments, const std::string& input = {}) {
    return trelo::testing::RunProcess(TRELO_CLI_PATH, arguments, input);
}

ProcessResult RunCli(const std::vector<std::string>& arguments, const ProcessSetup& setup) {
    return trelo::testing::RunProcess(TRELO_CLI_PATH, arguments, setup);
}

std::vector<nlohmann::json> JsonLines(const std::string& out) {
    std::vector<nlohmann::json> objects;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
    return objects;
}

std::string Repeat(const std::string& text, std::size_t times) {
    std::string all;
    for (std::size_t i = 0; i < times; ++i) all += text;
    return all;
}

// A text far longer than the output buffer: 300,000 blanks before the 2-level
// address 1/2, which leading blanks leave valid.
const std::string kLongBlanks(300000, ' ');

struct CliCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string out;
};

void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

class CliTableTest : public testing::TestWithParam<CliCase> {};

// Compares outputs; a long one that differs is shown where it differs, not whole.
void ExpectSameOutput(const std::string& actual, const std::string& expected) {
    constexpr std::size_t kShown = 2000;
    if (actual.size() <= kShown && expected.size() <= kShown) {
        EXPECT_EQ(actual, expected);
        return;
    }
    const auto difference = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const auto at = static_cast<std::size_t>(difference.first - actual.begin());
    EXPECT_TRUE(actual == expected) << "lengths " << actual.size() << " and " << expected.size()
                                    << ", first difference at " << at << ": \"" << actual.substr(at, 40)
                                    << "\" instead of \"" << expected.substr(at, 40) << "\"";
}

TEST_P(CliTableTest, PrintsOneLinePerRecordAndTheRightStatus) {
    const auto result = RunCli(GetParam().arguments, GetParam().input);
    ExpectSameOutput(result.out, GetParam().out);
    EXPECT_EQ(result.status, GetParam().status) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Records, CliTableTest,
    testing::Values(
        CliCase{"ArgumentsShown", {"1/2/3", "0a03"}, "", 0,
                "0A03\t1/515\t1/2/3\t1/2/3\n0a03\t1/515\t1/2/3\t0a03\n"},
        CliCase{"RefusedAndUnchanged", {"G", "1/x"}, "", 1,
                "ungültig\tungültig\tungültig\tG ist ungültig\n-\t-\t-\t1/x (unchanged)\n"},
        CliCase{"NegativeAfterDoubleDash", {"--", "-1/5"}, "", 0, "FFFFF805\t-1/5\t-1/0/5\t-1/5\n"},
        // Only "--" and "-" with a letter begin an option: a negative text or
        // a lone "-" needs no "--" before it.
        CliCase{"DashWithoutLetterIsAText", {"-1/5", "-", "-$A/1", "--json"}, "", 1,
                "{\"input\":\"-1/5\",\"notation\":\"2-level\",\"outcome\":\"shown\",\"hex\":\"FFFFF805\","
                "\"two_level\":\"-1/5\",\"three_level\":\"-1/0/5\",\"message\":\"-1/5\"}\n"
                "{\"input\":\"-\",\"notation\":\"invalid\",\"outcome\":\"refused\",\"hex\":\"ungültig\","
                "\"two_level\":\"ungültig\",\"three_level\":\"ungültig\",\"message\":\"- ist ungültig\"}\n"
                "{\"input\":\"-$A/1\",\"notation\":\"2-level\",\"outcome\":\"shown\",\"hex\":\"FFFFB001\","
                "\"two_level\":\"-$A/1\",\"three_level\":\"-$A/0/1\",\"message\":\"-$A/1\"}\n"},
        CliCase{"OptionsAfterDoubleDashAreTexts", {"--", "--step", "1"}, "", 1,
                "ungültig\tungültig\tungültig\t--step ist ungültig\n0001\t0/1\t0/0/1\t1\n"},
        CliCase{"CrLfAndLastLineWithoutLineFeed", {}, "1/2/3\r\n\r\n 1/2", 0,
                "0A03\t1/515\t1/2/3\t1/2/3\n000\t0/0\t0/0/0\t\n0802\t 1/2\t 1/0/2\t 1/2\n"},
        CliCase{"TextsKeptExactlyAndEscaped", {}, "7FF\t\n1/2 \nA\\B\r\n", 1,
                "ungültig\tungültig\tungültig\t7FF\\t ist ungültig\n-\t-\t-\t1/2  (unchanged)\n"
                "ungültig\tungültig\tungültig\tA\\\\B ist ungültig\n"},
        CliCase{"LoneCarriageReturnStays", {}, "7FF\r", 1, "ungültig\tungültig\tungültig\t7FF\\r ist ungültig\n"},
        CliCase{"OnlyOneCarriageReturnBeforeTheLineFeedIsDropped", {}, "7FF\r\r\n", 1,
                "ungültig\tungültig\tungültig\t7FF\\r ist ungültig\n"},
        CliCase{"UnchangedTextEscaped", {"1/x\t", "1/x\x1B"}, "", 1,
                "-\t-\t-\t1/x\\t (unchanged)\n-\t-\t-\t1/x\\x1B (unchanged)\n"},
        CliCase{"ControlCharactersNeverRaw", {}, std::string("\x1B[2J\x07\0x\x7F\x1F\n", 10), 1,
                "ungültig\tungültig\tungültig\t\\x1B[2J\\x07\\x00x\\x7F\\x1F ist ungültig\n"},
        // A short text that the fast reading refuses may still hold control
        // characters.
        CliCase{"ShortRefusedTextEscaped", {"\x1B[2J", "7F\\"}, "", 1,
                "ungültig\tungültig\tungültig\t\\x1B[2J ist ungültig\n"
                "ungültig\tungültig\tungültig\t7F\\\\ ist ungültig\n"},
        // C1 controls (U+009B begins a command in some terminals) and the
        // bidirectional embeddings, overrides and isolates, each range with
        // its first and last character; the characters beside them stay.
        CliCase{"TerminalCharactersBeyondAsciiEscaped", {},
                "A\xC2\x80\xC2\x9F\xC2\xA0\xE2\x80\xA9\xE2\x80\xAA\xE2\x80\xAE\xE2\x80\xAF"
                "\xE2\x81\xA5\xE2\x81\xA6\xE2\x81\xA9\xE2\x81\xAA\n1/\xC2\x9B\n",
                1,
                "ungültig\tungültig\tungültig\tA\\u{80}\\u{9F}\xC2\xA0\xE2\x80\xA9\\u{202A}\\u{202E}\xE2\x80\xAF"
                "\xE2\x81\xA5\\u{2066}\\u{2069}\xE2\x81\xAA ist ungültig\n"
                "-\t-\t-\t1/\\u{9B} (unchanged)\n"},
        // A character that begins just before the end of a piece that a long
        // text is escaped in stays whole.
        CliCase{"FourByteCharacterAtA16KiBBoundaryInTheTable", {}, "\x01" + std::string(16380, 'a') + "😀\n", 1,
                "ungültig\tungültig\tungültig\t\\x01" + std::string(16380, 'a') + "😀 ist ungültig\n"},
        CliCase{"FourByteCharacterAtA4KiBBoundaryInTheTable", {}, "\x01" + std::string(4093, 'a') + "😀\x9B\n", 1,
                "-\t-\t-\t\\x01" + std::string(4093, 'a') + "\\xF0\\x9F\\x98\\x80\\x9B (line 1: not valid UTF-8)\n"},
        CliCase{"NoInputNoRecords", {}, "", 0, ""},
        CliCase{"ByteOrderMarkAtTheStartDropped", {}, "\xEF\xBB\xBF" "1/2/3\n\xEF\xBB\xBF" "0\n", 1,
                "0A03\t1/515\t1/2/3\t1/2/3\n"
                "ungültig\tungültig\tungültig\t\xEF\xBB\xBF" "0 ist ungültig\n"},
        CliCase{"ByteOrderMarkAloneIsNoLine", {}, "\xEF\xBB\xBF", 0, ""},
        CliCase{"LineNotUtf8KeepsItsPlace", {}, "1/2/3\n1/\xFF\xC3\n0a03\n", 1,
                "0A03\t1/515\t1/2/3\t1/2/3\n-\t-\t-\t1/\\xFF\\xC3 (line 2: not valid UTF-8)\n"
                "0a03\t1/515\t1/2/3\t0a03\n"},
        CliCase{"ArgumentNotUtf8", {"0", "\xE4"}, "", 1,
                "0000\t0/0\t0/0/0\t0\n-\t-\t-\t\\xE4 (argument 2: not valid UTF-8)\n"},
        // Three fields as long as the line: more than the output buffer holds.
        CliCase{"LineOfAThirdOfTheBufferInTheTable", {}, std::string(60000, ' ') + "1/2\n", 0,
                "0802\t" + std::string(60000, ' ') + "1/2\t" + std::string(60000, ' ') + "1/0/2\t" +
                    std::string(60000, ' ') + "1/2\n"},
        CliCase{"LongLineInTheTable", {}, kLongBlanks + "1/2\n", 0,
                "0802\t" + kLongBlanks + "1/2\t" + kLongBlanks + "1/0/2\t" + kLongBlanks + "1/2\n"},
        CliCase{"LongLineEscapedInTheTable", {}, "\x01" + kLongBlanks + "\n", 1,
                "ungültig\tungültig\tungültig\t\\x01" + kLongBlanks + " ist ungültig\n"},
        CliCase{"WalkUpIntoRefusalThenNotStepped", {"--step", "1", "--count", "3", "7FFE"}, "", 1,
                "7FFE\t15/2046\t15/7/254\t7FFE\n7FFF\t15/2047\t15/7/255\t7FFF\n"
                "ungültig\tungültig\tungültig\t8000 ist ungültig\n-\t-\t-\tungültig (not stepped)\n"},
        CliCase{"WalkDownWithNegativeWidth", {"--step", "-1", "--count", "2", "0/1"}, "", 1,
                "0001\t0/1\t0/0/1\t0/1\n0000\t0/0\t0/0/0\t0000\n"
                "ungültig\tungültig\tungültig\tFFFFFFFF ist ungültig\n"},
        CliCase{"WalkByHexWidthFromTheStepsOwnHexText", {"--step=$10", "1/2/3"}, "", 0,
                "0A03\t1/515\t1/2/3\t1/2/3\n0A13\t1/531\t1/2/19\t0A13\n"},
        CliCase{"WalkFromATextThatShowedNothing", {"--step", "1", "1/x"}, "", 1,
                "-\t-\t-\t1/x (unchanged)\n0255\t0/597\t0/2/85\t0255\n"},
        CliCase{"WalkWithUnreadableWidth", {"--step", "abc", "0001"}, "", 1,
                "0001\t0/1\t0/0/1\t0001\n-\t-\t-\t0001 (not stepped)\n"},
        CliCase{"WalkFromALineNotUtf8", {"--step", "1"}, "\xFF\n", 1,
                "-\t-\t-\t\\xFF (line 1: not valid UTF-8)\n-\t-\t-\t\\xFF (not stepped)\n"},
        CliCase{"WalkAppliesToEveryLine", {"--step", "1"}, "0\n1\n", 0,
                "0000\t0/0\t0/0/0\t0\n0001\t0/1\t0/0/1\t0001\n0001\t0/1\t0/0/1\t1\n0002\t0/2\t0/0/2\t0002\n"},
        // An option takes exactly one argument, an empty one too, and the
        // texts after it stay texts.
        CliCase{"EmptyWidthKeepsTheNextText", {"--step", "", "5", "0"}, "", 1,
                "0005\t0/5\t0/0/5\t5\n-\t-\t-\t0005 (not stepped)\n0000\t0/0\t0/0/0\t0\n-\t-\t-\t0000 (not stepped)\n"},
        CliCase{"EmptyWidthKeepsTheDoubleDash", {"--step", "", "--", "--json", "0"}, "", 1,
                "ungültig\tungültig\tungültig\t--json ist ungültig\n-\t-\t-\tungültig (not stepped)\n"
                "0000\t0/0\t0/0/0\t0\n-\t-\t-\t0000 (not stepped)\n"},
        CliCase{"EmptyWidthAfterEqualsSign", {"--step=", "1/2/3"}, "", 1,
                "0A03\t1/515\t1/2/3\t1/2/3\n-\t-\t-\t0A03 (not stepped)\n"},
        CliCase{"WidthThatLooksLikeAnOption", {"--step", "--json", "0"}, "", 1,
                "0000\t0/0\t0/0/0\t0\n-\t-\t-\t0000 (not stepped)\n"},
        CliCase{"CountIsDecimal", {"--step", "0", "--count", "010", "1"}, "", 0,
                "0001\t0/1\t0/0/1\t1\n" + Repeat("0001\t0/1\t0/0/1\t0001\n", 10)},
        CliCase{"CountWithLeadingZeroThatIsNoOctalDigit", {"--step", "1", "--count=08", "7FF7"}, "", 0,
                "7FF7\t15/2039\t15/7/247\t7FF7\n7FF8\t15/2040\t15/7/248\t7FF8\n7FF9\t15/2041\t15/7/249\t7FF9\n"
                "7FFA\t15/2042\t15/7/250\t7FFA\n7FFB\t15/2043\t15/7/251\t7FFB\n7FFC\t15/2044\t15/7/252\t7FFC\n"
                "7FFD\t15/2045\t15/7/253\t7FFD\n7FFE\t15/2046\t15/7/254\t7FFE\n7FFF\t15/2047\t15/7/255\t7FFF\n"},
        CliCase{"CountZero", {"--step", "1", "--count", "0", "1"}, "", 0, "0001\t0/1\t0/0/1\t1\n"},
        // The largest count that --help names is taken.
        CliCase{"CountAtTheLimit", {"--step", "0", "--count", "1000000", "1"}, "", 0,
                "0001\t0/1\t0/0/1\t1\n" + Repeat("0001\t0/1\t0/0/1\t0001\n", 1000000)}),
    [](const testing::TestParamInfo<CliCase>& info) { return info.param.name; });

TEST(CliJsonTest, EachRecordHasExactlyTheDocumentedKeys) {
    const auto result = RunCli({"--json", "--step", "x", "--", "1/2/3", "8000", "1/x", "A\"B\\C\t", "-1/5", "\xFF"});
    EXPECT_EQ(result.status, 1);
    const auto records = JsonLines(result.out);
    ASSERT_EQ(records.size(), 12u);
    for (const auto& record : records) {
        std::vector<std::string> keys;
        for (const auto& item : record.items()) keys.push_back(item.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"hex", "input", "message", "notation", "outcome", "three_level",
                                                  "two_level"}));
    }
    EXPECT_EQ(records[0], nlohmann::json::parse(R"({"input":"1/2/3","notation":"3-level","outcome":"shown",
        "hex":"0A03","two_level":"1/515","three_level":"1/2/3","message":"1/2/3"})"));
    EXPECT_EQ(records[1], nlohmann::json::parse(R"({"input":"0A03","notation":"hex","outcome":"not-stepped",
        "hex":null,"two_level":null,"three_level":null,"message":null})"));
    EXPECT_EQ(records[2], nlohmann::json::parse(R"({"input":"8000","notation":"invalid","outcome":"refused",
        "hex":"ungültig","two_level":"ungültig","three_level":"ungültig","message":"8000 ist ungültig"})"));
    EXPECT_EQ(records[4], nlohmann::json::parse(R"({"input":"1/x","notation":"2-level","outcome":"unchanged",
        "hex":null,"two_level":null,"three_level":null,"message":null})"));
    EXPECT_EQ(records[6]["input"], "A\"B\\C\t");
    EXPECT_EQ(records[6]["message"], "A\"B\\C\t ist ungültig");
    EXPECT_EQ(records[8]["hex"], "FFFFF805");
    EXPECT_EQ(records[10], nlohmann::json::parse(R"({"input":"\ufffd","notation":"invalid","outcome":"not-utf-8",
        "hex":null,"two_level":null,"three_level":null,"message":"argument 6: not valid UTF-8"})"));
    EXPECT_EQ(records[11]["outcome"], "not-stepped");
}

// The exact JSON string that a line's text becomes: only quotes, backslashes
// and control characters escaped, every other character as it is, and one
// U+FFFD for each ill-formed sequence: the longest start of a well-formed
// one, or a single byte.
struct JsonTextCase {
    std::string name;
    std::string line;
    std::string json;  // what follows "input": in the record
};

void PrintTo(const JsonTextCase& c, std::ostream* os) { *os << c.name; }

class CliJsonTextTest : public testing::TestWithParam<JsonTextCase> {};

TEST_P(CliJsonTextTest, InputWrittenExactly) {
    const auto result = RunCli({"--json"}, GetParam().line + "\n");
    const std::string start = "{\"input\":";
    const std::size_t end = result.out.find(",\"notation\":");
    ASSERT_TRUE(result.out.starts_with(start) && end != std::string::npos) << result.out.substr(0, 200);
    ExpectSameOutput(result.out.substr(start.size(), end - start.size()), GetParam().json);
    ASSERT_EQ(JsonLines(result.out).size(), 1u);
}

const std::string kReplacement = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Texts, CliJsonTextTest,
    testing::Values(
        JsonTextCase{"BackslashOnly", "A\\B", "\"A\\\\B\""},
        JsonTextCase{"Quote", "A\"B", "\"A\\\"B\""},
        JsonTextCase{"ControlCharacters", "\x01\x08\x09\x0C\x0D\x1F\x7F", "\"\\u0001\\b\\t\\f\\r\\u001F\x7F\""},
        JsonTextCase{"WellFormedCharactersAsTheyAre", "ä€😀\xC2\x9B", "\"ä€😀\xC2\x9B\""},
        JsonTextCase{"CutThreeByteSequenceIsOne", "\xE2\x82", "\"" + kReplacement + "\""},
        JsonTextCase{"CutSequenceBeforeAscii", "\xE2\x82" "A", "\"" + kReplacement + "A\""},
        JsonTextCase{"CutFourByteSequenceIsOne", "\xF0\x90\x80ä", "\"" + kReplacement + "ä\""},
        JsonTextCase{"CutSequencesInARow", "\xE2\x82\xE2\x82", "\"" + kReplacement + kReplacement + "\""},
        JsonTextCase{"OverlongFormIsTwo", "\xC0\x80", "\"" + kReplacement + kReplacement + "\""},
        JsonTextCase{"SurrogateIsThree", "\xED\xA0\x80", "\"" + kReplacement + kReplacement + kReplacement + "\""},
        JsonTextCase{"AboveTheLastCodePointIsFour", "\xF4\x90\x80\x80",
                     "\"" + kReplacement + kReplacement + kReplacement + kReplacement + "\""},
        JsonTextCase{"LoneLeadByteAtTheEnd", "1/\xC3", "\"1/" + kReplacement + "\""},
        JsonTextCase{"ByteThatLeadsNothing", "\xFF\x80", "\"" + kReplacement + kReplacement + "\""},
        JsonTextCase{"FourByteCharacterAtA16KiBBoundary", "\x01" + std::string(16380, 'a') + "😀",
                     "\"\\u0001" + std::string(16380, 'a') + "😀\""},
        JsonTextCase{"FourByteCharacterAtA4KiBBoundary", "\x01" + std::string(4094, 'a') + "😀",
                     "\"\\u0001" + std::string(4094, 'a') + "😀\""},
        JsonTextCase{"CutSequenceAtA4KiBBoundary", "\x01" + std::string(4094, 'a') + "\xF0\x9F\x98",
                     "\"\\u0001" + std::string(4094, 'a') + kReplacement + "\""}),
    [](const testing::TestParamInfo<JsonTextCase>& info) { return info.param.name; });

TEST(CliJsonTest, StepRecordsFollowTheirRecordInOrder) {
    const auto records = JsonLines(RunCli({"--json", "--step", "256", "--count", "2", "7EFF"}).out);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1]["input"], "7FFF");
    EXPECT_EQ(records[1]["outcome"], "shown");
    EXPECT_EQ(records[2]["input"], "80FF");
    EXPECT_EQ(records[2]["outcome"], "refused");
}

// Every control character, alone and inside an address text, must come out
// escaped: a raw one makes the line no JSON at all.
TEST(CliJsonTest, EveryControlCharacterEscaped) {
    std::string input;
    for (int c = 1; c < 0x20; ++c) {
        if (c == '\n') continue;
        input += std::string(1, static_cast<char>(c)) + "\n" + "1" + static_cast<char>(c) + "/2\n";
    }
    input += std::string("\0\n\x7F\n", 4);
    const auto result = RunCli({"--json"}, input);
    std::vector<std::string> lines;
    std::istringstream stream(input);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    const auto records = JsonLines(result.out);
    ASSERT_EQ(records.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The one carriage return before a line feed is no part of the line.
        const std::string text = lines[i].ends_with('\r') ? lines[i].substr(0, lines[i].size() - 1) : lines[i];
        EXPECT_EQ(records[i]["input"], text) << i;
    }
}

TEST(CliInputTest, LineNotUtf8IsReportedAndTheOthersStillConverted) {
    const auto result = RunCli({"--json"}, "1/2/3\n\xFF\xFE\n0a03\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "trelo-cli: line 2 is not valid UTF-8\n");
    const auto records = JsonLines(result.out);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["input"], "1/2/3");
    EXPECT_EQ(records[1]["outcome"], "not-utf-8");
    EXPECT_EQ(records[1]["input"], "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(records[2]["input"], "0a03");
}

// A pipe gives what its writer wrote so far: the byte-order mark may come in
// pieces, and is still dropped as a whole.
TEST(CliInputTest, ByteOrderMarkSplitOverReadsIsDroppedAsWhenUnsplit) {
    for (const auto& pieces : std::vector<std::vector<std::string>>{
             {"\xEF", "\xBB\xBF" "1/2/3\n"}, {"\xEF\xBB", "\xBF" "1/2/3\n"}, {"\xEF", "\xBB", "\xBF", "1/2/3\n"}}) {
        ProcessSetup setup;
        setup.inputSource = InputSource::Pipe;
        setup.inputPieces = pieces;
        const auto result = RunCli({}, setup);
        EXPECT_EQ(result.out, "0A03\t1/515\t1/2/3\t1/2/3\n") << pieces.size() << " pieces";
        EXPECT_EQ(result.status, 0);
    }
    // Only a whole mark is one: its first bytes alone are the start of a line.
    ProcessSetup partial;
    partial.inputSource = InputSource::Pipe;
    partial.inputPieces = {"\xEF\xBB", "0\n"};
    EXPECT_EQ(RunCli({}, partial).out, "-\t-\t-\t\\xEF\\xBB0 (line 1: not valid UTF-8)\n");
}

// A program that writes a line and waits for its answer before the next is
// answered line by line, the first line too, however short: a reader that
// waited for more bytes (to see whether a byte-order mark comes) would leave
// both programs waiting for each other.
TEST(CliInputTest, EachLineIsAnsweredBeforeTheNextIsWritten) {
    constexpr int kGenerous = 10000;  // milliseconds; a failure, never a hang
    for (const auto& [lines, answers] : std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
             {{"7\n", "1/2/3\n"}, {"0007\t0/7\t0/0/7\t7\n", "0A03\t1/515\t1/2/3\t1/2/3\n"}},
             {{"\n", "0\n"}, {"000\t0/0\t0/0/0\t\n", "0000\t0/0\t0/0/0\t0\n"}},
             {{"\r\n", "\xEF\xBB\xBF" "7\n"},
              {"000\t0/0\t0/0/0\t\n", "ungültig\tungültig\tungültig\t\xEF\xBB\xBF" "7 ist ungültig\n"}},
             // A mark split after its first byte is still awaited, and dropped.
             {{"\xEF", "\xBB\xBF" "7\n", "1\n"}, {"", "0007\t0/7\t0/0/7\t7\n", "0001\t0/1\t0/0/1\t1\n"}},
         }) {
        trelo::testing::Conversation cli(TRELO_CLI_PATH, {});
        for (std::size_t i = 0; i < lines.size(); ++i) {
            cli.Send(lines[i]);
            if (answers[i].empty()) continue;
            EXPECT_EQ(cli.Answer(1, kGenerous), answers[i]) << "line " << i + 1 << " of " << testing::PrintToString(lines);
        }
        EXPECT_EQ(cli.Finish(kGenerous), answers.back().find("ungültig") == std::string::npos ? 0 : 1);
    }
}

TEST(CliInputTest, LongLineIsKeptWhole) {
    // The last one is escaped in pieces, none of which may cut an "ä" in two.
    for (const std::string& line :
         {kLongBlanks + "1/2", "\x01" + kLongBlanks + "\xC3\xA4\"", std::string("\"") + Repeat("ä", 150000)}) {
        const auto records = JsonLines(RunCli({"--json"}, line + "\n").out);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_TRUE(records[0]["input"] == line);
        EXPECT_TRUE(records[0]["message"] == (records[0]["outcome"] == "shown" ? line : line + " ist ungültig"));
    }
}

// A run whose output or input fails says what failed on one line of standard
// error and exits with 2, never with the status of a converted run.
struct IoFailureCase {
    std::string name;
    std::vector<std::string> arguments;
    ProcessSetup setup;
    std::string message;
};

void PrintTo(const IoFailureCase& c, std::ostream* os) { *os << c.name; }

class CliIoFailureTest : public testing::TestWithParam<IoFailureCase> {};

TEST_P(CliIoFailureTest, ExitsWithTwoAndSaysWhatFailed) {
    const auto result = RunCli(GetParam().arguments, GetParam().setup);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, GetParam().message);
}

ProcessSetup WithOutput(OutputTarget target, std::string input = {}) {
    ProcessSetup setup{std::move(input)};
    setup.outputTarget = target;
    return setup;
}

ProcessSetup WithInput(InputSource source) {
    ProcessSetup setup;
    setup.inputSource = source;
    return setup;
}

const std::string kFull = "trelo-cli: cannot write standard output: No space left on device\n";
const std::string kClosed = "trelo-cli: cannot write standard output: Bad file descriptor\n";

INSTANTIATE_TEST_SUITE_P(
    Failures, CliIoFailureTest,
    testing::Values(
        IoFailureCase{"TableToFullDevice", {"1/2/3"}, WithOutput(OutputTarget::FullDevice), kFull},
        IoFailureCase{"JsonToFullDevice", {"--json", "1/2/3"}, WithOutput(OutputTarget::FullDevice), kFull},
        IoFailureCase{"HelpToFullDevice", {"--help"}, WithOutput(OutputTarget::FullDevice), kFull},
        IoFailureCase{"VersionToFullDevice", {"--version"}, WithOutput(OutputTarget::FullDevice), kFull},
        IoFailureCase{"RefusedTextToFullDevice", {"8000"}, WithOutput(OutputTarget::FullDevice), kFull},
        IoFailureCase{"ManyLinesToFullDevice", {}, WithOutput(OutputTarget::FullDevice, Repeat("1/2/3\n", 100000)),
                      kFull},
        IoFailureCase{"OutputClosed", {"1/2/3"}, WithOutput(OutputTarget::Closed), kClosed},
        IoFailureCase{"HelpToClosedOutput", {"--help"}, WithOutput(OutputTarget::Closed), kClosed},
        IoFailureCase{"InputIsADirectory", {}, WithInput(InputSource::Directory),
                      "trelo-cli: cannot read standard input: Is a directory\n"},
        IoFailureCase{"InputClosed", {}, WithInput(InputSource::Closed),
                      "trelo-cli: cannot read standard input: Bad file descriptor\n"}),
    [](const testing::TestParamInfo<IoFailureCase>& info) { return info.param.name; });

// A reader that stops early, as head does, ends the run as the shell expects:
// by SIGPIPE, or where that is ignored with status 2; never with a message.
TEST(CliBrokenPipeTest, EndsQuietly) {
    const auto killed = RunCli({"1/2/3"}, WithOutput(OutputTarget::BrokenPipe));
    EXPECT_EQ(killed.signal, SIGPIPE);
    EXPECT_EQ(killed.err, "");
    ProcessSetup ignoring = WithOutput(OutputTarget::BrokenPipe, Repeat("1/2/3\n", 100000));
    ignoring.ignoreBrokenPipe = true;
    const auto ended = RunCli({}, ignoring);
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(ended.err, "");
}

struct UsageCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string quoted;  // what the message must quote of the arguments
    // The option or value that the message offers ("did you mean"); empty:
    // it offers none.
    std::string suggested = {};
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliUsageErrorTest : public testing::TestWithParam<UsageCase> {};

TEST_P(CliUsageErrorTest, ExitsWithTwoAndOneLineOnStderr) {
    const auto result = RunCli(GetParam().arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.out.empty());
    ASSERT_FALSE(result.err.empty());
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_NE(result.err.find(GetParam().quoted), std::string::npos) << result.err;
    if (GetParam().suggested.empty()) {
        EXPECT_EQ(result.err.find("did you mean"), std::string::npos) << result.err;
    } else {
        EXPECT_TRUE(result.err.ends_with(" (did you mean " + GetParam().suggested + "?)\n")) << result.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CliUsageErrorTest,
    testing::Values(UsageCase{"UnknownOption", {"--frobnicate"}, "--frobnicate"},
                    UsageCase{"UnknownShortOption", {"0", "-x"}, "-x"},
                    // Quoted as every text that reaches the terminal is escaped.
                    UsageCase{"UnknownOptionQuotedEscaped", {"--x\x1B[2J\xE2\x80\xAE"}, "option --x\\x1B[2J\\u{202E} ("},
                    UsageCase{"UnknownOptionWithValue", {"--frob=1", "0"}, "--frob=1"},
                    UsageCase{"NoNameBeforeEqualsSign", {"--=1", "0"}, "--=1"},
                    UsageCase{"OptionsAreNotAbbreviated", {"--js", "0"}, "--js"},
                    UsageCase{"OptionsAreCaseSensitive", {"--JSON", "0"}, "--JSON", "--json"},
                    UsageCase{"ShortOptionsAreNotGrouped", {"-hx"}, "-hx"},
                    UsageCase{"CountWithoutStep", {"--count", "3", "1/2"}, "--step"},
                    UsageCase{"CountNotANumber", {"--step", "1", "--count", "many"}, "\"many\""},
                    UsageCase{"CountNegative", {"--step", "1", "--count", "-1", "0"}, "\"-1\""},
                    UsageCase{"CountNegativeFive", {"--step", "1", "--count", "-5", "0"}, "\"-5\""},
                    UsageCase{"CountNegativeHex", {"--step", "1", "--count", "-0x1", "0"}, "\"-0x1\""},
                    UsageCase{"CountHex", {"--step", "1", "--count", "0x10", "0"}, "\"0x10\""},
                    UsageCase{"CountWithExponent", {"--step", "1", "--count", "1e23", "0"}, "\"1e23\""},
                    UsageCase{"CountTwoToTheSixtyFour", {"--step", "1", "--count", "18446744073709551616", "0"},
                              "\"18446744073709551616\""},
                    UsageCase{"CountAboveTheLimit", {"--step", "1", "--count", "1000001", "0"}, "\"1000001\""},
                    UsageCase{"CountWithPlusSign", {"--step", "1", "--count", "+3", "0"}, "\"+3\""},
                    UsageCase{"CountEmpty", {"--step", "1", "--count", "", "0"}, "\"\""},
                    UsageCase{"CountEmptyAfterEqualsSign", {"--step", "1", "--count=", "0"}, "\"\""},
                    UsageCase{"CountTakesTheNextArgumentEvenAnOption", {"--count", "--step", "1", "0"}, "\"--step\""},
                    UsageCase{"StepWithoutWidth", {"--step"}, "--step"},
                    UsageCase{"CountWithoutValue", {"--step", "1", "--count"}, "--count"},
                    UsageCase{"StepTwice", {"--step", "1", "--step", "2", "0"}, "--step"},
                    UsageCase{"EtsWithStep", {"--ets", "-", "--step", "1"}, "--step"},
                    UsageCase{"EtsWithStepAndCount", {"--ets", "-", "--step", "1", "--count", "2"}, "--step"},
                    UsageCase{"JsonTwice", {"--json", "--json", "1/2/3"}, "--json is given twice"},
                    UsageCase{"JsonTwiceInEtsMode", {"--ets", "-", "--json", "--json"}, "--json is given twice"},
                    UsageCase{"ToTwiceWithSeveralFiles", {"--ets", "a", "--ets", "b", "--to", "free", "--to", "free"},
                              "--to is given twice"},
                    UsageCase{"OutputTwice", {"--ets", "a", "--to", "free", "--output", "x", "--output", "y"},
                              "--output is given twice"},
                    UsageCase{"PasswordFileTwice", {"--ets", "a", "--password-file", "p", "--password-file", "p"},
                              "--password-file is given twice"},
                    UsageCase{"CheckWithOneFile", {"--ets", "a", "--check"}, "give --ets two or more times"},
                    UsageCase{"CheckWithoutEts", {"--check"}, "--check requires --ets"},
                    UsageCase{"CheckWithTo", {"--ets", "a", "--ets", "b", "--check", "--to", "free"}, "no --to"},
                    UsageCase{"CheckWithJson", {"--ets", "a", "--ets", "b", "--check", "--json"}, "no --to"},
                    UsageCase{"CheckWithFormat", {"--ets", "a", "--ets", "b", "--check", "--format", "csv"}, "no --to"},
                    UsageCase{"EtsWithoutFile", {"--ets", "a", "--ets"}, "--ets needs a value"},
                    UsageCase{"FlagWithValue", {"--json=0", "1/2/3"}, "--json=0"},
                    UsageCase{"FlagWithEmptyValue", {"--json=", "1/2/3"}, "--json="},
                    UsageCase{"HelpWithValue", {"--help=x"}, "--help=x"},
                    UsageCase{"VersionWithValue", {"--version=x"}, "--version=x"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

// A slip of the hand in an option or a value of --to is refused as any
// unknown one is, and its line names the one option or value that is near;
// where none is, or two are as near, it names none.
INSTANTIATE_TEST_SUITE_P(
    Slips, CliUsageErrorTest,
    testing::Values(UsageCase{"LetterAdded", {"--too"}, "--too", "--to"},
                    UsageCase{"LetterAddedWithValue", {"--too=2-level", "--ets", "-"}, "--too=2-level", "--to"},
                    UsageCase{"LettersSwapped", {"--jsno"}, "--jsno", "--json"},
                    UsageCase{"TwoLettersOffInALongName", {"--ouptt", "x"}, "--ouptt", "--output"},
                    UsageCase{"UnderscoreForDash", {"--password_file", "pw"}, "--password_file", "--password-file"},
                    UsageCase{"ShortOptionInCapitals", {"-H"}, "-H", "-h"},
                    UsageCase{"StyleWithoutDash", {"--ets", "-", "--to", "3level"}, "\"3level\"", "3-level"},
                    UsageCase{"StyleInCapitals", {"--ets", "-", "--to", "3-Level"}, "\"3-Level\"", "3-level"},
                    UsageCase{"StyleAfterEqualsSign", {"--ets", "-", "--to=FREE"}, "\"FREE\"", "free"},
                    UsageCase{"StyleShortened", {"--ets", "-", "--to", "2lvl"}, "\"2lvl\"", "2-level"},
                    UsageCase{"OtherShortLetter", {"-x"}, "-x"},
                    UsageCase{"StyleAsNearToTwo", {"--ets", "-", "--to", "4-level"}, "\"4-level\""},
                    UsageCase{"StyleFarFromAll", {"--ets", "-", "--to", "3"}, "\"3\""}),
    [](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

// --help and --version answer wherever they stand, even beside a wrong
// argument, unless they are the value of an option.
TEST(CliInfoTest, HelpAndVersionAnswerBesideWrongArguments) {
    const std::string help = RunCli({"--help"}).out;
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"-h"}, {"--help", "-h"}, {"--frobnicate", "--help"}, {"--step", "1", "--count", "x", "-h"}, {"--count", "1", "--help"}}) {
        const auto result = RunCli(arguments);
        EXPECT_EQ(result.status, 0) << arguments[0];
        EXPECT_EQ(result.out, help) << arguments[0];
    }
    const auto version = RunCli({"--step", "1", "--step", "2", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, TRELO_EXPECTED_VERSION "\n");
    const auto helpAsWidth = RunCli({"--step", "--help", "0"});
    EXPECT_EQ(helpAsWidth.status, 1);
    EXPECT_EQ(helpAsWidth.out, "0000\t0/0\t0/0/0\t0\n-\t-\t-\t0000 (not stepped)\n");
}

// The help is read in terminals of 80 columns and turned into a manual page
// by help2man, which takes lines that begin with blanks and "-" for options.
TEST(CliInfoTest, HelpFitsATerminalAndListsEachOptionOnItsOwnLine) {
    const auto help = RunCli({"--help"}).out;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size() - std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) == 0x80; }),
                  80u)
            << line;
    }
    for (const char* option : {"\n  -h, --help ", "\n  --json ", "\n  --step WIDTH ", "\n  --count N ", "\n  --version "}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

TEST(CliInfoTest, VersionAndHelp) {
    const auto version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, TRELO_EXPECTED_VERSION "\n");
    const auto help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* section : {"NOTATIONS", "OUTPUT", "EXAMPLES", "EXIT STATUS", "--json", "--step", "\\xNN",
                                "not-stepped", "not-utf-8", "byte-order mark", "2  usage error", "\\u{9B}",
                                "U+202A to U+202E", "\\xE2\\x82 is one U+FFFD"}) {
        EXPECT_NE(help.out.find(section), std::string::npos) << section;
    }
}

}  // namespace
