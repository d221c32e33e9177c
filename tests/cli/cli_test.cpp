// Runs the built trelo-cli as a process, as scripts do.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

using trelo::testing::ProcessResult;

ProcessResult RunCli(const std::vector<std::string>& arguments, const std::string& input = {}) {
    return trelo::testing::RunProcess(TRELO_CLI_PATH, arguments, input);
}

std::vector<nlohmann::json> JsonLines(const std::string& out) {
    std::vector<nlohmann::json> objects;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
    return objects;
}

struct CliCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string out;
};

void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

class CliTableTest : public testing::TestWithParam<CliCase> {};

TEST_P(CliTableTest, PrintsOneLinePerRecordAndTheRightStatus) {
    const auto result = RunCli(GetParam().arguments, GetParam().input);
    EXPECT_EQ(result.out, GetParam().out);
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
        CliCase{"CrLfAndLastLineWithoutLineFeed", {}, "1/2/3\r\n\r\n 1/2", 0,
                "0A03\t1/515\t1/2/3\t1/2/3\n000\t0/0\t0/0/0\t\n0802\t 1/2\t 1/0/2\t 1/2\n"},
        CliCase{"TextsKeptExactlyAndEscaped", {}, "7FF\t\n1/2 \nA\\B\r\n", 1,
                "ungültig\tungültig\tungültig\t7FF\\t ist ungültig\n-\t-\t-\t1/2  (unchanged)\n"
                "ungültig\tungültig\tungültig\tA\\\\B ist ungültig\n"},
        CliCase{"LoneCarriageReturnStays", {}, "7FF\r", 1, "ungültig\tungültig\tungültig\t7FF\\r ist ungültig\n"},
        CliCase{"NoInputNoRecords", {}, "", 0, ""},
        CliCase{"WalkUpIntoRefusalThenStuck", {"--step", "1", "--count", "3", "7FFE"}, "", 1,
                "7FFE\t15/2046\t15/7/254\t7FFE\n7FFF\t15/2047\t15/7/255\t7FFF\n"
                "ungültig\tungültig\tungültig\t8000 ist ungültig\n-\t-\t-\tungültig (unchanged)\n"},
        CliCase{"WalkDownWithNegativeWidth", {"--step", "-1", "--count", "2", "0/1"}, "", 1,
                "0001\t0/1\t0/0/1\t0/1\n0000\t0/0\t0/0/0\t0000\n"
                "ungültig\tungültig\tungültig\tFFFFFFFF ist ungültig\n"},
        CliCase{"WalkByHexWidthFromTheStepsOwnHexText", {"--step=$10", "1/2/3"}, "", 0,
                "0A03\t1/515\t1/2/3\t1/2/3\n0A13\t1/531\t1/2/19\t0A13\n"},
        CliCase{"WalkFromATextThatShowedNothing", {"--step", "1", "1/x"}, "", 1,
                "-\t-\t-\t1/x (unchanged)\n0255\t0/597\t0/2/85\t0255\n"},
        CliCase{"WalkWithUnreadableWidth", {"--step", "abc", "0001"}, "", 1,
                "0001\t0/1\t0/0/1\t0001\n-\t-\t-\t0001 (unchanged)\n"},
        CliCase{"WalkAppliesToEveryLine", {"--step", "1"}, "0\n1\n", 0,
                "0000\t0/0\t0/0/0\t0\n0001\t0/1\t0/0/1\t0001\n0001\t0/1\t0/0/1\t1\n0002\t0/2\t0/0/2\t0002\n"}),
    [](const testing::TestParamInfo<CliCase>& info) { return info.param.name; });

TEST(CliJsonTest, EachRecordHasExactlyTheDocumentedKeys) {
    const auto result = RunCli({"--json", "--", "1/2/3", "8000", "1/x", "A\"B\\C\t", "-1/5"});
    EXPECT_EQ(result.status, 1);
    const auto records = JsonLines(result.out);
    ASSERT_EQ(records.size(), 5u);
    for (const auto& record : records) {
        std::vector<std::string> keys;
        for (const auto& item : record.items()) keys.push_back(item.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"hex", "input", "message", "notation", "outcome", "three_level",
                                                  "two_level"}));
    }
    EXPECT_EQ(records[0], nlohmann::json::parse(R"({"input":"1/2/3","notation":"3-level","outcome":"shown",
        "hex":"0A03","two_level":"1/515","three_level":"1/2/3","message":"1/2/3"})"));
    EXPECT_EQ(records[1], nlohmann::json::parse(R"({"input":"8000","notation":"invalid","outcome":"refused",
        "hex":"ungültig","two_level":"ungültig","three_level":"ungültig","message":"8000 ist ungültig"})"));
    EXPECT_EQ(records[2], nlohmann::json::parse(R"({"input":"1/x","notation":"2-level","outcome":"unchanged",
        "hex":null,"two_level":null,"three_level":null,"message":null})"));
    EXPECT_EQ(records[3]["input"], "A\"B\\C\t");
    EXPECT_EQ(records[3]["message"], "A\"B\\C\t ist ungültig");
    EXPECT_EQ(records[4]["hex"], "FFFFF805");
}

TEST(CliJsonTest, StepRecordsFollowTheirRecordInOrder) {
    const auto records = JsonLines(RunCli({"--json", "--step", "256", "--count", "2", "7EFF"}).out);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1]["input"], "7FFF");
    EXPECT_EQ(records[1]["outcome"], "shown");
    EXPECT_EQ(records[2]["input"], "80FF");
    EXPECT_EQ(records[2]["outcome"], "refused");
}

TEST(CliInputTest, InvalidUtf8LineIsReportedAndTheOthersStillConverted) {
    const auto result = RunCli({"--json"}, "1/2/3\n\xFF\xFE\n0a03\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("line 2"), std::string::npos) << result.err;
    const auto records = JsonLines(result.out);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["input"], "1/2/3");
    EXPECT_EQ(records[1]["input"], "0a03");
}

TEST(CliInputTest, LongLineIsKeptWhole) {
    const std::string line = std::string(300000, ' ') + "1/2";
    const auto records = JsonLines(RunCli({"--json"}, line + "\n").out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["input"], line);
    EXPECT_EQ(records[0]["hex"], "0802");
}

struct UsageCase {
    std::string name;
    std::vector<std::string> arguments;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliUsageErrorTest : public testing::TestWithParam<UsageCase> {};

TEST_P(CliUsageErrorTest, ExitsWithTwoAndOneLineOnStderr) {
    const auto result = RunCli(GetParam().arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.out.empty());
    ASSERT_FALSE(result.err.empty());
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Errors, CliUsageErrorTest,
                         testing::Values(UsageCase{"UnknownOption", {"--frobnicate"}},
                                         UsageCase{"CountWithoutStep", {"--count", "3", "1/2"}},
                                         UsageCase{"CountNotANumber", {"--step", "1", "--count", "many"}},
                                         UsageCase{"StepWithoutWidth", {"--step"}}),
                         [](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

TEST(CliInfoTest, VersionAndHelp) {
    const auto version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "1.6\n");
    const auto help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* section : {"NOTATIONS", "OUTPUT", "EXAMPLES", "EXIT STATUS", "--json", "--step"}) {
        EXPECT_NE(help.out.find(section), std::string::npos) << section;
    }
}

}  // namespace
