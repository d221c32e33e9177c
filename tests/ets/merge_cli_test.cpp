// trelo-cli with several --ets files, run as a process on real files: listed
// in turn, merged into one export, refused whole on a conflict, or checked
// for the addresses they share.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ets/fixture_files.h"
#include "tests/ets/project_fixtures.h"
#include "tests/support/process.h"

namespace {

using trelo::ets::testing::FixturePath;
using trelo::testing::MakeScratchDirectory;
using trelo::testing::ProcessResult;
using trelo::testing::ReadWholeFile;
using trelo::testing::WriteWholeFile;

ProcessResult RunCli(const std::vector<std::string>& arguments, const std::string& input = {}) {
    return trelo::testing::RunProcess(TRELO_CLI_PATH, arguments, input);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> FilesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A 3-level project whose main groups (0 and 3) none of the CSV fixtures use:
// main group 0 and middle group 0/0 as ETS writes them, from 1.
const std::string kHouseRanges =
    "<GroupRange RangeStart=\"6144\" RangeEnd=\"8191\" Name=\"Licht\">"
    "<GroupRange RangeStart=\"6400\" RangeEnd=\"6655\" Name=\"Küche\">"
    "<GroupAddress Address=\"6401\" Name=\"Licht Küche\" DatapointType=\"DPST-1-1\" Description=\"Decke\" />"
    "<GroupAddress Address=\"6402\" Name=\"Licht Küche Status\" DatapointType=\"DPST-1-11\" />"
    "</GroupRange>"
    "<GroupRange RangeStart=\"6656\" RangeEnd=\"6911\" Name=\"Bad\">"
    "<GroupAddress Address=\"6659\" Name=\"Licht Bad\" DatapointType=\"DPST-1-1\" />"
    "</GroupRange></GroupRange>"
    "<GroupRange RangeStart=\"1\" RangeEnd=\"2047\" Name=\"Zentral\">"
    "<GroupRange RangeStart=\"1\" RangeEnd=\"255\" Name=\"Alles\">"
    "<GroupAddress Address=\"1\" Name=\"Alles aus\" Central=\"true\" />"
    "</GroupRange></GroupRange>";

std::string WriteHouse(const std::string& directory) {
    const std::string path = directory + "/A.knxproj";
    WriteWholeFile(path, trelo::testing::PlainProject(trelo::testing::ProjectInformationXml("Haus", "ThreeLevel"),
                                                      trelo::testing::InstallationXml(kHouseRanges)));
    return path;
}

// Another house on the same addresses: 3/1/1 is another thing, 3/2/3 the
// same name with another type, 0/0/1 the same address without a type.
const std::string kOtherCsv =
    "\"Group name\";\"Address\";\"Central\";\"Unfiltered\";\"Description\";\"DatapointType\";\"Security\"\r\n"
    "\"Jalousie\";\"3/-/-\";\"\";\"\";\"\";\"\";\"Auto\"\r\n"
    "\"Jalousie Bad\";\"3/1/1\";\"\";\"\";\"\";\"DPST-1-8\";\"Auto\"\r\n"
    "\"Licht Bad\";\"3/2/3\";\"\";\"\";\"\";\"DPST-5-1\";\"Auto\"\r\n"
    "\"Alles aus\";\"0/0/1\";\"\";\"\";\"\";\"\";\"Auto\"\r\n"
    "\"Neu\";\"4/0/0\";\"\";\"\";\"\";\"\";\"Auto\"\r\n";

// The same project saved in other styles and kinds merges with it without a
// conflict, and the merged export is the one the project alone gives, in
// every target style and whichever file comes first.
TEST(MergeCli, TheSameProjectInOtherStylesMergesAsTheProjectAloneConverts) {
    const std::string directory = MakeScratchDirectory();
    const std::string project = WriteHouse(directory);
    const std::string twoLevel = directory + "/A-2level.xml";
    const std::string free = directory + "/A-free.xml";
    ASSERT_EQ(RunCli({"--ets", project, "--to", "2-level", "--output", twoLevel}).status, 0);
    ASSERT_EQ(RunCli({"--ets", project, "--to", "free", "--output", free}).status, 0);

    const std::vector<std::vector<std::string>> orders{
        {project, twoLevel}, {project, free, twoLevel}, {twoLevel, project}, {free, twoLevel, project}};
    for (const std::string target : {"3-level", "2-level", "free"}) {
        const ProcessResult alone = RunCli({"--ets", project, "--to", target});
        ASSERT_EQ(alone.status, 0) << alone.err;
        for (const std::vector<std::string>& files : orders) {
            std::vector<std::string> arguments;
            for (const std::string& file : files) arguments.insert(arguments.end(), {"--ets", file});
            arguments.insert(arguments.end(), {"--to", target});
            const ProcessResult merged = RunCli(arguments);
            const std::string label = target + " from " + files[0] + " and " + std::to_string(files.size() - 1);
            EXPECT_EQ(merged.status, 0) << label << merged.err;
            EXPECT_EQ(merged.out, alone.out) << label;
            // Only 2-level leaves groups out (it has no middle groups): each
            // file names its own, the project as when it is converted alone.
            std::string projectNotes;
            for (const std::string& line : Lines(merged.err)) {
                if (line.starts_with(project + ": ")) projectNotes += line + "\n";
                EXPECT_TRUE(line.starts_with(project + ": ") || line.starts_with(free + ": ")) << line;
            }
            EXPECT_EQ(projectNotes, alone.err) << label;
            if (target != std::string("2-level")) {
                EXPECT_EQ(merged.err, "") << label;
            }
        }
    }
}

// A CSV export first gives ETS's CSV export, a project first XML, --format
// the other: the same as writing the project alone in that format.
TEST(MergeCli, AMergeIsWrittenInTheFirstFilesKindOrTheFormatAskedFor) {
    const std::string directory = MakeScratchDirectory();
    const std::string project = WriteHouse(directory);
    const std::string csv = directory + "/A-2level.csv";
    ASSERT_EQ(RunCli({"--ets", project, "--to", "2-level", "--output", csv}).status, 0);
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> options;
        std::vector<std::string> alone;
    };
    for (const Case& c : {Case{{csv, project}, {"--to", "3-level"}, {"--to", "3-level", "--format", "csv"}},
                          Case{{project, csv}, {"--to", "free"}, {"--to", "free"}},
                          Case{{project, csv}, {"--to", "free", "--format", "csv"}, {"--to", "free", "--format", "csv"}},
                          // Without --to: the first file's style.
                          Case{{csv, project}, {"--format", "csv"}, {"--to", "2-level", "--format", "csv"}}}) {
        std::vector<std::string> arguments{"--ets", c.files[0], "--ets", c.files[1]};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        std::vector<std::string> alone{"--ets", project};
        alone.insert(alone.end(), c.alone.begin(), c.alone.end());
        const ProcessResult merged = RunCli(arguments);
        const ProcessResult expected = RunCli(alone);
        ASSERT_EQ(expected.status, 0) << expected.err;
        EXPECT_EQ(merged.status, 0) << merged.err;
        EXPECT_EQ(merged.out, expected.out) << c.files[0] << " " << c.options[1];
    }
}

// A CSV export and the same export converted to 2-level add nothing to each
// other: merged after the project they give what the project and the one
// CSV give.
TEST(MergeCli, ACsvExportAndItsOwnConversionAddNothingToEachOther) {
    const std::string directory = MakeScratchDirectory();
    const std::string project = WriteHouse(directory);
    const std::string csv = FixturePath("one_one_3level.csv");
    const std::string twoLevel = directory + "/two.csv";
    ASSERT_EQ(RunCli({"--ets", csv, "--to", "2-level", "--output", twoLevel}).status, 0);

    const ProcessResult once = RunCli({"--ets", project, "--ets", csv, "--to", "3-level"});
    ASSERT_EQ(once.status, 0) << once.err;
    const ProcessResult twice = RunCli({"--ets", project, "--ets", csv, "--ets", twoLevel, "--to", "3-level"});
    ASSERT_EQ(twice.status, 0) << twice.err;
    EXPECT_EQ(twice.out, once.out);

    // Every address of both files is in the merged export, once each.
    const std::string merged = directory + "/merged.xml";
    WriteWholeFile(merged, once.out);
    const ProcessResult listed = RunCli({"--ets", merged});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::vector<std::string> addresses;
    for (const std::string& line : Lines(listed.out)) addresses.push_back(line.substr(0, line.find('\t')));
    EXPECT_EQ(addresses, (std::vector<std::string>{"0/0/1", "1/1/1", "1/1/2", "1/2/10", "2/7/255", "3/1/1", "3/1/2",
                                                   "3/2/3", "31/7/255"}));
}

// Two houses that use the same addresses for other things: each conflict is
// named with its file and line, in the target style, and nothing is written:
// an output file that was there stays as it was.
TEST(MergeCli, ConflictsAreEachNamedAndRefuseTheWholeRun) {
    const std::string directory = MakeScratchDirectory();
    const std::string project = WriteHouse(directory);
    const std::string other = directory + "/B.csv";
    WriteWholeFile(other, kOtherCsv);
    const std::string output = directory + "/out.xml";
    WriteWholeFile(output, "what was there");
    const std::vector<std::string> before = FilesIn(directory);

    struct Case {
        std::string target;
        std::string kitchen;
        std::string bath;
    };
    for (const Case& c : {Case{"3-level", "3/1/1", "3/2/3"}, Case{"2-level", "3/257", "3/515"},
                          Case{"free", "6401", "6659"}}) {
        const ProcessResult result =
            RunCli({"--ets", project, "--ets", other, "--to", c.target, "--output", output});
        EXPECT_EQ(result.status, 1) << c.target;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, project + ": " + c.kitchen + " \"Licht Küche\" and " + other + ":3: " + c.kitchen +
                                  " \"Jalousie Bad\"\n" + project + ": " + c.bath +
                                  " \"Licht Bad\" (DPST-1-1) and " + other + ":4: " + c.bath +
                                  " \"Licht Bad\" (DPST-5-1)\n"
                                  "trelo-cli: 2 addresses are given other meanings by the files: nothing is written\n");
        EXPECT_EQ(ReadWholeFile(output), "what was there");
        EXPECT_EQ(FilesIn(directory), before);
    }
    // To standard output neither: not one line of the merged export.
    const ProcessResult toStandardOutput = RunCli({"--ets", other, "--ets", project, "--to", "3-level"});
    EXPECT_EQ(toStandardOutput.status, 1);
    EXPECT_EQ(toStandardOutput.out, "");
    EXPECT_EQ(Lines(toStandardOutput.err).size(), 3u) << toStandardOutput.err;
}

// Two of xknxproject's public projects, ETS 6 in free and 2-level style, name
// address 1 "foo" and "Foo": a merge is refused, and --check names it in
// the first file's style.
TEST(MergeCli, TwoPublicProjectsThatNameOneAddressApartAreRefused) {
    const std::string directory = MakeScratchDirectory();
    const std::string free = FixturePath("xknxproject/ets6_free.knxproj");
    const std::string twoLevel = FixturePath("xknxproject/ets6_two_level.knxproj");
    const std::string output = directory + "/merged.xml";
    const ProcessResult merged = RunCli({"--ets", free, "--ets", twoLevel, "--to", "3-level", "--output", output});
    EXPECT_EQ(merged.status, 1);
    EXPECT_EQ(merged.err, free + ": 0/0/1 \"foo\" and " + twoLevel +
                              ": 0/0/1 \"Foo\"\n"
                              "trelo-cli: 1 address is given other meanings by the files: nothing is written\n");
    EXPECT_TRUE(FilesIn(directory).empty());

    const ProcessResult checked = RunCli({"--ets", twoLevel, "--ets", free, "--check"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.out, twoLevel + ": 0/1 \"Foo\" and " + free + ": 0/1 \"foo\"\n");
}

// A name quoted in a conflict cannot act on the terminal.
TEST(MergeCli, ANameInAConflictIsEscaped) {
    const std::string directory = MakeScratchDirectory();
    const std::string project = WriteHouse(directory);
    const std::string other = directory + "/B.csv";
    WriteWholeFile(other, "\"Licht\x1B[2J\xE2\x80\xAE\";\"3/2/3\";\"\";\"\";\"\";\"\"\n");
    const ProcessResult result = RunCli({"--ets", project, "--ets", other, "--to", "3-level"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(Lines(result.err).at(0),
              project + ": 3/2/3 \"Licht Bad\" and " + other + ":1: 3/2/3 \"Licht\\x1B[2J\\u{202E}\"");
}

// A range of the same group in a later file keeps the first file's name and
// its other name is noted once (not with --quiet); main group 0 from 0 and
// from 1 is one group; a new range and a new address of the later file are
// kept.
TEST(MergeCli, ARangeOfTheSameGroupKeepsTheFirstFilesNameWithANote) {
    const std::string directory = MakeScratchDirectory();
    const std::string project = WriteHouse(directory);
    const std::string garden = directory + "/C.xml";
    WriteWholeFile(garden,
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                   "<GroupAddress-Export xmlns=\"http://knx.org/xml/ga-export/01\">\n"
                   "  <GroupRange Name=\"Beleuchtung\" RangeStart=\"6144\" RangeEnd=\"8191\">\n"
                   "    <GroupRange Name=\"Garten\" RangeStart=\"7936\" RangeEnd=\"8191\">\n"
                   "      <GroupAddress Name=\"Licht Garten\" Address=\"3/7/1\" DPTs=\"DPST-1-1\" />\n"
                   "    </GroupRange>\n"
                   "  </GroupRange>\n"
                   "  <GroupRange Name=\"Zentral\" RangeStart=\"0\" RangeEnd=\"2047\" />\n"
                   "</GroupAddress-Export>\n");
    const ProcessResult merged = RunCli({"--ets", project, "--ets", garden, "--to", "3-level"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.err, garden + ": main group 3/-/- \"Beleuchtung\" is written as \"Licht\", its name in " +
                              project + "\n");
    const ProcessResult quiet = RunCli({"--ets", project, "--ets", garden, "--to", "3-level", "--quiet"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, merged.out);

    const std::string written = directory + "/merged.xml";
    WriteWholeFile(written, merged.out);
    const ProcessResult listed = RunCli({"--ets", written});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::vector<std::string> groups;
    for (const std::string& line : Lines(listed.out)) {
        std::size_t cell = 0;
        for (int column = 0; column < 8; ++column) cell = line.find('\t', cell) + 1;
        groups.push_back(line.substr(0, line.find('\t')) + " " + line.substr(cell, line.find('\t', cell) - cell));
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"0/0/1 Zentral > Alles", "3/1/1 Licht > Küche",
                                                "3/1/2 Licht > Küche", "3/2/3 Licht > Bad",
                                                "3/7/1 Licht > Garten"}));
}

// --check names every address used in more than one file, whether the files
// agree on it or not, in the first file's style, on standard output; files
// that share none give silence and 0.
TEST(MergeCli, CheckNamesEverySharedAddressOrNone) {
    const std::string directory = MakeScratchDirectory();
    const std::string project = WriteHouse(directory);
    const std::string other = directory + "/B.csv";
    WriteWholeFile(other, kOtherCsv);
    const std::string apart = FixturePath("one_one_3level.csv");

    const ProcessResult none = RunCli({"--ets", project, "--ets", apart, "--check"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "");

    const ProcessResult shared = RunCli({"--ets", apart, "--ets", project, "--ets", other, "--check"});
    EXPECT_EQ(shared.status, 1) << shared.err;
    EXPECT_EQ(shared.err, "");
    EXPECT_EQ(shared.out, project + ": 3/1/1 \"Licht Küche\" and " + other + ":3: 3/1/1 \"Jalousie Bad\"\n" +
                              project + ": 3/2/3 \"Licht Bad\" (DPST-1-1) and " + other +
                              ":4: 3/2/3 \"Licht Bad\" (DPST-5-1)\n" + project + ": 0/0/1 \"Alles aus\" and " + other +
                              ":5: 0/0/1 \"Alles aus\"\n");

    // In the first file's style: a 2-level file first names them 2-level.
    const std::string twoLevel = directory + "/A-2level.xml";
    ASSERT_EQ(RunCli({"--ets", project, "--to", "2-level", "--output", twoLevel}).status, 0);
    const ProcessResult itself = RunCli({"--ets", twoLevel, "--ets", project, "--check"});
    EXPECT_EQ(itself.status, 1);
    EXPECT_EQ(Lines(itself.out).size(), 4u) << itself.out;
    EXPECT_TRUE(Lines(itself.out).at(0).starts_with(twoLevel + ":")) << itself.out;
    EXPECT_TRUE(Lines(itself.out).at(0).ends_with(": 3/257 \"Licht Küche\" and " + project + ": 3/257 \"Licht Küche\""))
        << itself.out;
}

// Several files are listed in the order given, each line as the file alone
// lists it, after the file's name (table) or with "file" (JSON).
TEST(MergeCli, SeveralFilesAreListedInTurnEachWithItsName) {
    const std::string directory = MakeScratchDirectory();
    const std::string project = WriteHouse(directory);
    const std::string csv = FixturePath("one_one_3level.csv");
    const std::string xml = FixturePath("export_2level.xml");

    std::vector<std::string> expectedTable;
    std::vector<nlohmann::json> expectedJson;
    for (const std::string& file : {csv, project, xml}) {
        const ProcessResult table = RunCli({"--ets", file});
        ASSERT_EQ(table.status, 0) << table.err;
        for (const std::string& line : Lines(table.out)) expectedTable.push_back(file + "\t" + line);
        const ProcessResult json = RunCli({"--ets", file, "--json"});
        for (const std::string& line : Lines(json.out)) {
            nlohmann::json object = nlohmann::json::parse(line);
            EXPECT_FALSE(object.contains("file"));
            object["file"] = file;
            expectedJson.push_back(object);
        }
    }
    ASSERT_EQ(expectedTable.size(), 12u);

    const ProcessResult table = RunCli({"--ets", csv, "--ets", project, "--ets", xml});
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(Lines(table.out), expectedTable);
    const ProcessResult json = RunCli({"--ets", csv, "--ets", project, "--ets", xml, "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    std::vector<nlohmann::json> listed;
    for (const std::string& line : Lines(json.out)) {
        listed.push_back(nlohmann::json::parse(line));
        EXPECT_TRUE(line.starts_with("{\"file\":")) << line;
    }
    EXPECT_EQ(listed, expectedJson);

    // Standard input is one of them, by its name.
    const ProcessResult piped = RunCli({"--ets", project, "--ets", "-"}, ReadWholeFile(csv));
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(Lines(piped.out).back(), "standard input" + expectedTable[4].substr(csv.size()));
}

// Runs that cannot be done are refused before anything is written: the same
// file twice (by name or by another path), the output being one of the
// inputs, standard input read twice, and a bad file anywhere in the list,
// which is named by its line as it is alone.
TEST(MergeCli, RefusesWhatCannotBeDoneAndWritesNothing) {
    const std::string directory = MakeScratchDirectory();
    const std::string project = WriteHouse(directory);
    const std::string bad = directory + "/bad.csv";
    WriteWholeFile(bad, "\"Gut\";\"1/2/3\";\"\";\"\";\"\";\"\"\n\"Schlecht\";\"1/2/300\";\"\";\"\";\"\";\"\"\n");
    const std::string output = directory + "/out.xml";
    WriteWholeFile(output, "what was there");
    const std::vector<std::string> before = FilesIn(directory);
    const std::string sameByAnotherPath = directory + "/./A.knxproj";
    // The bad file alone is refused with its line and status 1.
    const ProcessResult alone = RunCli({"--ets", bad});
    ASSERT_EQ(alone.status, 1);
    ASSERT_TRUE(alone.err.starts_with(bad + ":2: ")) << alone.err;

    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string error;
    };
    const std::vector<Case> cases{
        {{"--ets", project, "--ets", project, "--to", "free", "--output", output}, 2,
         "trelo-cli: " + project + " is given to --ets twice: each file is read once\n"},
        {{"--ets", project, "--ets", sameByAnotherPath}, 2,
         "trelo-cli: " + sameByAnotherPath + " is given to --ets twice (as " + project + "): each file is read once\n"},
        {{"--ets", "-", "--ets", "-", "--check"}, 2,
         "trelo-cli: standard input is given to --ets twice: each file is read once\n"},
        {{"--ets", project, "--ets", output, "--to", "free", "--output", output}, 2,
         "trelo-cli: " + output + " is the input file itself; --output must name another\n"},
        {{"--ets", project, "--ets", bad, "--password-file", "-"}, 2,
         "trelo-cli: --password-file - reads standard input once, which several --ets files cannot share: give the "
         "password in a file\n"},
        {{"--ets", project, "--ets", bad, "--to", "free", "--output", output}, 1, alone.err},
        {{"--ets", bad, "--ets", project, "--check"}, 1, alone.err},
    };
    for (const Case& c : cases) {
        const ProcessResult result = RunCli(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.error;
        EXPECT_EQ(result.out, "") << c.error;
        EXPECT_EQ(result.err, c.error);
        EXPECT_EQ(ReadWholeFile(output), "what was there");
        EXPECT_EQ(FilesIn(directory), before);
    }
    // A listing stops at the bad file, says why, and fails; the files before
    // it are listed.
    const ProcessResult listed = RunCli({"--ets", project, "--ets", bad});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(Lines(listed.out).size(), 4u) << listed.out;
    EXPECT_EQ(listed.err, alone.err);
}

}  // namespace
