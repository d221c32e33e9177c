// trelo-cli --ets run as a process on real files, as users run it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ets/fixture_files.h"
#include "tests/ets/project_fixtures.h"
#include "tests/support/process.h"

namespace {

using namespace std::string_literals;
using trelo::ets::testing::FixturePath;
using trelo::ets::testing::ReadFixture;
using trelo::testing::MakeScratchDirectory;
using trelo::testing::OutputTarget;
using trelo::testing::ProcessResult;
using trelo::testing::ProcessSetup;
using trelo::testing::ReadWholeFile;
using trelo::testing::WriteWholeFile;

ProcessResult RunCli(const std::vector<std::string>& arguments, const std::string& input = {}) {
    return trelo::testing::RunProcess(TRELO_CLI_PATH, arguments, input);
}

std::vector<nlohmann::json> JsonLines(const std::string& out) {
    std::vector<nlohmann::json> objects;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
    return objects;
}

std::vector<std::string> FilesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(EtsCli, ListsEveryAddressAsATable) {
    const ProcessResult result = RunCli({"--ets", FixturePath("one_one_3level.csv")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "1/1/1\t1/1/1\t1/257\t2305\t0901\tKüche Decke schalten\tDPST-1-1\t-\tBeleuchtung > Erdgeschoss\t"
              "Pendelleuchte über dem Tisch\n"
              "1/1/2\t1/1/2\t1/258\t2306\t0902\tKüche Decke Status\tDPST-1-11\t-\tBeleuchtung > Erdgeschoss\t-\n"
              "1/2/10\t1/2/10\t1/522\t2570\t0A0A\tBad dimmen\tDPST-3-7\t-\tBeleuchtung > Obergeschoss\t-\n"
              "2/7/255\t2/7/255\t2/2047\t6143\t17FF\tAlles aus\tDPT-1\tcentral,unfiltered\tZentral > Alles\t"
              "Tür \"Flur\", Taster\n"
              "31/7/255\t31/7/255\t31/2047\t65535\tFFFF\tWind\tDPST-9-5\t-\tWetter > Dach\t-\n");
}

TEST(EtsCli, TableCellsAreEscapedSoThatNoNameActsOnTheTerminal) {
    const std::string csv = "\"Esc\x1B[2J\tTab\";\"1/2/3\";\"\";\"\";\"a\\b\";\"\"\n";
    const ProcessResult result = RunCli({"--ets", "-"}, csv);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "1/2/3\t1/2/3\t1/515\t2563\t0A03\tEsc\\x1B[2J\\tTab\t-\t-\t-\ta\\\\b\n");
}

// A message is escaped as a table cell is: the file's name, which is the
// user's, and what it quotes of the file (ESC, tab, the C1 control U+009B,
// the right-to-left override U+202E, a backslash). None of them reaches the
// terminal raw.
TEST(EtsCli, MessagesAndFileNamesAreEscapedAsTheTableIs) {
    const std::string directory = MakeScratchDirectory();
    const std::string name = directory + "/in\x1B[31m\xE2\x80\xAE\t.csv";
    WriteWholeFile(name, "\"a\";\"1/2/3\";\"\";\"\";\"\";\"\"\n"
                         "\"b\";\"1/\x1B[2J\t\xC2\x9B\xE2\x80\xAE\\x\";\"\";\"\";\"\";\"\"\n");
    const std::string escapedName = directory + "/in\\x1B[31m\\u{202E}\\t.csv";
    const ProcessResult listed = RunCli({"--ets", name});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.err, escapedName + ":2: \"1/\\x1B[2J\\t\\u{9B}\\u{202E}\\\\x\" is no group address\n");
    // A name in a message of the program's own, and one that is not UTF-8.
    const ProcessResult empty = RunCli({"--ets", "-"}, "\r\n");
    EXPECT_EQ(empty.err, "standard input: the file is empty\n");
    const std::string latin1 = directory + "/caf\xE9\x1B.csv";
    WriteWholeFile(latin1, "\n");
    EXPECT_EQ(RunCli({"--ets", latin1}).err, directory + "/caf\\xE9\\x1B.csv: the file is empty\n");
}

// Whatever a row lacks (name, type, flags, groups, a group's name,
// description), its cell shows "-", so that no column seems to shift.
TEST(EtsCli, EveryEmptyCellOfTheTableIsADash) {
    const std::string csv = "\"\";\"1/2/3\";\"\";\"\";\"\";\"\"\n"
                            "\"Licht\";\"2/-/-\";\"\";\"\";\"\";\"\"\n"
                            "\"\";\"2/0/-\";\"\";\"\";\"\";\"\"\n"
                            "\"Flur\";\"2/0/1\";\"\";\"x\";\"\";\"DPST-1-1\"\n";
    const ProcessResult result = RunCli({"--ets", "-"}, csv);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "1/2/3\t1/2/3\t1/515\t2563\t0A03\t-\t-\t-\t-\t-\n"
              "2/0/1\t2/0/1\t2/1\t4097\t1001\tFlur\tDPST-1-1\tunfiltered\tLicht > -\t-\n");
}

TEST(EtsCli, JsonHasTheKeysOfEachAddressAndItsLine) {
    const ProcessResult result = RunCli({"--ets", FixturePath("three_three_2level.csv"), "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto objects = JsonLines(result.out);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0], nlohmann::json::parse(R"({"address":"1/515","free":2563,"three_level":"1/2/3",
        "two_level":"1/515","hex":"0A03","name":"Flur","dpt":"DPST-1-1","type":"DPST-1-1","description":"",
        "central":false,"unfiltered":false,"ranges":["Licht"],"objects":[],"line":3})"));
    // The keys in the documented order, as scripts that read the text see them.
    EXPECT_EQ(result.out.substr(0, result.out.find(':')), "{\"address\"");
    EXPECT_NE(result.out.find("\"hex\":\"0A03\",\"name\":\"Flur\",\"dpt\":\"DPST-1-1\",\"type\":\"DPST-1-1\",\"description\":\"\""),
              std::string::npos);
}

TEST(EtsCli, ListsAProjectWithoutLinesAndWritesItAsAnXmlExport) {
    const std::string directory = MakeScratchDirectory();
    const std::string project = directory + "/Haus.knxproj";
    WriteWholeFile(project, trelo::testing::PlainProject(
                                trelo::testing::ProjectInformationXml("Haus", "Free"),
                                trelo::testing::InstallationXml(
                                    "<GroupRange Id=\"P-0001-0_GR-1\" RangeStart=\"1\" RangeEnd=\"999\" Name=\"Aktoren\">"
                                    "<GroupAddress Id=\"P-0001-0_GA-1\" Address=\"2563\" Name=\"Flur\" "
                                    "DatapointType=\"DPST-1-1\" /></GroupRange>")));
    const ProcessResult listed = RunCli({"--ets", project, "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const auto objects = JsonLines(listed.out);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]["free"], 2563);
    EXPECT_EQ(objects[0]["three_level"], "1/2/3");
    EXPECT_EQ(objects[0]["ranges"], nlohmann::json::parse(R"(["Aktoren"])"));
    EXPECT_FALSE(objects[0].contains("line"));

    const std::string output = directory + "/export.xml";
    const ProcessResult converted = RunCli({"--ets", project, "--to", "3-level", "--output", output});
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(converted.err, project + ": range 1-999 \"Aktoren\" is not written: it is no group of 3-level\n");
    const ProcessResult reread = RunCli({"--ets", output});
    EXPECT_EQ(reread.status, 0) << reread.err;
    EXPECT_EQ(reread.out, "1/2/3\t1/2/3\t1/515\t2563\t0A03\tFlur\tDPST-1-1\t-\t- > -\t-\n");
}

// A project is listed as it is read: a fault at its very end still leaves
// standard output empty, and a sound one lists the rows that its own export
// lists.
TEST(EtsCli, AProjectIsListedWholeOrNotAtAll) {
    const std::string directory = MakeScratchDirectory();
    const std::string ranges =
        "<GroupRange RangeStart=\"0\" RangeEnd=\"4095\" Name=\"Licht &amp; Strom\">"
        "<GroupRange RangeStart=\"2048\" RangeEnd=\"2303\" Name=\"\">"
        "<GroupAddress Address=\"2049\" Name=\"Flur\tDecke\" DatapointType=\"DPST-1-1\" Central=\"1\" />"
        "<GroupAddress Address=\"2050\" Name=\"\x1B[31m\" Description=\"rot\" Unfiltered=\"true\" />"
        "</GroupRange></GroupRange>"
        "<GroupAddress Address=\"7\" Name=\"ohne Bereich\" />";
    const std::string sound = directory + "/sound.knxproj";
    WriteWholeFile(sound, trelo::testing::PlainProject(trelo::testing::ProjectInformationXml("Haus", "Free"),
                                                       trelo::testing::InstallationXml(ranges)));
    const ProcessResult table = RunCli({"--ets", sound});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.out,
              "2049\t1/0/1\t1/1\t2049\t0801\tFlur Decke\tDPST-1-1\tcentral\tLicht & Strom > -\t-\n"
              "2050\t1/0/2\t1/2\t2050\t0802\t\\x1B[31m\t-\tunfiltered\tLicht & Strom > -\trot\n"
              "7\t0/0/7\t0/7\t7\t0007\tohne Bereich\t-\t-\t-\t-\n");
    const std::string exported = directory + "/export.xml";
    ASSERT_EQ(RunCli({"--ets", sound, "--to", "free", "--output", exported}).status, 0);
    EXPECT_EQ(RunCli({"--ets", exported}).out, table.out);

    for (const std::string last : {"<GroupAddress Address=\"7\" />", "<GroupAddress Address=\"8\" Name=\"&\" />",
                                    "<GroupAddress Address=\"8\" Central=\"ja\" />"}) {
        const std::string refused = directory + "/refused.knxproj";
        WriteWholeFile(refused, trelo::testing::PlainProject(trelo::testing::ProjectInformationXml("Haus", "Free"),
                                                             trelo::testing::InstallationXml(ranges + last)));
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--ets", refused}, std::vector<std::string>{"--ets", refused, "--json"}}) {
            const ProcessResult result = RunCli(arguments);
            EXPECT_EQ(result.status, 2) << last;
            EXPECT_EQ(result.out, "") << last;
            EXPECT_EQ(result.err.rfind(refused + ": P-0001/0.xml", 0), 0u) << result.err;
        }
    }
}

TEST(EtsCli, ConvertsToAFileAndBackWithTheSameAddressRows) {
    const std::string directory = MakeScratchDirectory();
    const std::string input = ReadFixture("three_one_3level_1252.csv");
    WriteWholeFile(directory + "/in.csv", input);
    const ProcessResult there =
        RunCli({"--ets", directory + "/in.csv", "--to", "2-level", "--output", directory + "/two.csv"});
    ASSERT_EQ(there.status, 0) << there.err;
    EXPECT_EQ(there.out, "");
    EXPECT_EQ(there.err, directory + "/in.csv:3: middle group 3/0/- \"Wohnzimmer\" is not written: 2-level has no "
                                     "middle groups\n");
    // Back from standard input to standard output.
    const ProcessResult back = RunCli({"--ets", "-", "--to", "3-level"}, ReadWholeFile(directory + "/two.csv"));
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, input.substr(0, input.find("\"\"\t\"Wohnzimmer\"")) +
                            "\"\"\t\"\"\t\"\"\t\"3/0/-\"\t\"\"\t\"\"\t\"\"\t\"\"\n" +
                            input.substr(input.find("\"\"\t\"\"\t\"Ist-Temperatur")));
    EXPECT_EQ(ReadWholeFile(directory + "/in.csv"), input);
    EXPECT_EQ(FilesIn(directory), (std::vector<std::string>{"in.csv", "two.csv"}));
    // --quiet: the same file, without the note.
    const ProcessResult quiet = RunCli({"--ets", directory + "/in.csv", "--to", "2-level", "--quiet"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, ReadWholeFile(directory + "/two.csv"));
}

TEST(EtsCli, BadRowsAreNamedWithTheirLinesAndNothingIsWritten) {
    const std::string directory = MakeScratchDirectory();
    const std::string input = "\"Group name\";\"Address\";\"Central\";\"Unfiltered\";\"Description\";\"DatapointType\"\n"
                              "\"a\";\"1/2/3\";\"\";\"\";\"\";\"\"\n"
                              "\"b\";\"1/9/3\";\"\";\"\";\"\";\"\"\n"
                              "\"c\";\"1/2/3\";\"\";\"\";\"\";\"\"\n";
    WriteWholeFile(directory + "/in.csv", input);
    WriteWholeFile(directory + "/out.csv", "what was there before\n");
    for (const std::vector<std::string>& extra : {std::vector<std::string>{},
                                                  std::vector<std::string>{"--to", "free", "--output",
                                                                           directory + "/out.csv"}}) {
        std::vector<std::string> arguments{"--ets", directory + "/in.csv"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const ProcessResult result = RunCli(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, directory + "/in.csv:3: address 1/9/3 is out of range for 3-level (0/0/0 to 31/7/255)\n" +
                                  directory + "/in.csv:4: address 1/2/3 is used twice (first on line 2)\n");
    }
    EXPECT_EQ(ReadWholeFile(directory + "/out.csv"), "what was there before\n");
    EXPECT_EQ(FilesIn(directory), (std::vector<std::string>{"in.csv", "out.csv"}));
}

TEST(EtsCli, AnXmlBombIsRefusedByItsLine) {
    const ProcessResult result = RunCli(
        {"--ets", "-", "--json"},
        "<?xml version=\"1.0\"?>\n<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>\n"
        "<GroupAddress-Export><GroupAddress Name=\"&d;&d;&d;&d;&d;&d;&d;&d;&d;\" Address=\"1/2/3\" />"
        "</GroupAddress-Export>\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("standard input:2: a document type declaration (DOCTYPE) is refused", 0), 0u)
        << result.err;
}

TEST(EtsCli, RefusesWhatIsNoExportOrCannotBeDoneInOneLine) {
    const std::string directory = MakeScratchDirectory();
    const std::string csv = directory + "/in.csv";
    WriteWholeFile(csv, ReadFixture("one_one_2level.csv"));
    ASSERT_EQ(::link(csv.c_str(), (directory + "/hard.csv").c_str()), 0);
    ASSERT_EQ(::symlink("in.csv", (directory + "/symbolic.csv").c_str()), 0);
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::string err;
    };
    const std::vector<Case> cases{
        {{"--ets", "-"}, "Hallo Welt\n", "standard input: not an ETS group-address export: its first line has no tab, "
                                         "\";\" or \",\" between fields\n"},
        {{"--ets", "/dev/null"}, "", "/dev/null: the file is empty\n"},
        {{"--ets", "/dev/null", "--to", "3-level"}, "", "/dev/null: the file is empty\n"},
        {{"--ets", "-"}, "\xEF\xBB\xBF", "standard input: the file is empty\n"},
        {{"--ets", "-"}, "\r\n\n", "standard input: the file is empty\n"},
        {{"--ets", "-"}, "\xFF\xFE\"\0G\0r\0\"\0;\0"s,
         "standard input: the file is UTF-16, which no ETS file is: save it as UTF-8 or Windows-1252\n"},
        {{"--ets", "-"}, "<?xml version=\"1.0\"?><Project />", "standard input: not an ETS XML group-address export: "
                                                                 "its root element is <Project>\n"},
        {{"--ets", directory + "/missing.csv"}, "", "trelo-cli: cannot open " + directory +
                                                        "/missing.csv: No such file or directory\n"},
        {{"--ets", csv, "--to", "3-level", "--output", csv}, "",
         "trelo-cli: " + csv + " is the input file itself; --output must name another\n"},
        {{"--ets", csv, "--to", "3-level", "--output", directory + "/./hard.csv"}, "",
         "trelo-cli: " + directory + "/./hard.csv is the input file itself; --output must name another\n"},
        {{"--ets", csv, "--to", "3-level", "--output", directory + "/symbolic.csv"}, "",
         "trelo-cli: " + directory + "/symbolic.csv is the input file itself; --output must name another\n"},
        {{"--ets", "-", "--to", "3-level", "--output", csv}, "", "trelo-cli: " + csv +
                                                                   " is the input file itself; --output must name another\n"},
        {{"--ets", csv, "--to", "4-level"}, "", "trelo-cli: --to takes 3-level, 2-level or free, not \"4-level\"\n"},
        {{"--ets", csv, "--to", "free", "--json"}, "",
         "trelo-cli: --to writes a file, --json lists addresses: give one of them\n"},
        {{"--ets", csv, "1/2/3"}, "", "trelo-cli: --ets reads its addresses from the file: it takes no TEXT and no --step\n"},
        {{"--output", "x", "1/2/3"}, "", "trelo-cli: --output requires --ets\n"},
        {{"--ets", csv, "--to", "3-level", "--output", ""}, "",
         "trelo-cli: --output needs a file name (\"-\": standard output)\n"},
        {{"--ets", csv, "--to", "3-level", "--output", directory + "/no/such/folder.csv"}, "",
         "trelo-cli: cannot write " + directory + "/no/such/folder.csv: No such file or directory\n"},
        {{"--ets", csv, "--to", "3-level", "--output", directory}, "",
         "trelo-cli: cannot write " + directory + ": Is a directory\n"},
        {{"--ets", csv, "--to", "3-level", "--output", directory + "/"}, "",
         "trelo-cli: cannot write " + directory + "/: Is a directory\n"},
    };
    for (const Case& c : cases) {
        // "--ets -" without input: standard input comes from the file that --output names.
        const bool fromFile = c.arguments[1] == "-" && c.input.empty();
        std::vector<std::string> arguments = c.arguments;
        if (fromFile) {
            arguments.insert(arguments.begin(), {"-c", "exec \"$0\" \"$@\" <\"" + csv + "\"", TRELO_CLI_PATH});
        }
        const ProcessResult result = fromFile ? trelo::testing::RunProcess("/bin/sh", arguments, std::string())
                                              : RunCli(c.arguments, c.input);
        EXPECT_EQ(result.status, 2) << c.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_EQ(ReadWholeFile(csv), ReadFixture("one_one_2level.csv"));
    EXPECT_EQ(FilesIn(directory), (std::vector<std::string>{"hard.csv", "in.csv", "symbolic.csv"}));
}

// A file of another kind is named for what it is, in one line, whether it is
// named, given as standard input or read through a pipe.
TEST(EtsCli, AFileOfAnotherKindIsNamedForWhatItIs) {
    using trelo::testing::InputSource;
    const std::string exportInstead = ", not read: export group addresses as CSV or XML from ETS\n";
    struct Case {
        std::string name;
        std::string bytes;
        std::string what;
    };
    const std::vector<Case> cases{
        {"Anleitung.pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n",
         "a PDF document" + exportInstead},
        {"Villa.esf", trelo::testing::OpcExportText(), "an OPC export of ETS (.esf)" + exportInstead},
        {"Villa.zip",
         trelo::testing::ZipOf({{"Villa.esf", trelo::testing::OpcExportText()}, {"Villa.phd", "1.1.1\r\n"}}),
         "an OPC export of ETS" + exportInstead},
        {"MDT.knxprod", trelo::testing::ProductDatabase(), "an ETS product database (.knxprod)" + exportInstead},
        {"Fotos.zip", trelo::testing::ZipOf({{"Flur.jpg", "\xFF\xD8\xFF\xE0"}}),
         "no ETS project: the zip holds no P-XXXX/0.xml and no P-XXXX.zip\n"},
        {"leer.bin", std::string(10000, '\0'), "a binary file (it holds NUL bytes)" + exportInstead},
        {"Bild.png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "a binary file (it holds NUL bytes)" + exportInstead},
    };
    const std::string directory = MakeScratchDirectory();
    for (const Case& c : cases) {
        const std::string path = directory + "/" + c.name;
        WriteWholeFile(path, c.bytes);
        const ProcessResult fromFile = RunCli({"--ets", path, "--json"});
        EXPECT_EQ(fromFile.status, 2) << c.name;
        EXPECT_EQ(fromFile.out, "");
        EXPECT_EQ(fromFile.err, path + ": " + c.what);

        // Standard input from the file itself, and through a pipe.
        ProcessSetup setup;
        setup.input = c.bytes;
        for (const InputSource source : {InputSource::Content, InputSource::Pipe}) {
            setup.inputSource = source;
            setup.inputPieces = {c.bytes};
            const ProcessResult result =
                trelo::testing::RunProcess(TRELO_CLI_PATH, {"--ets", "-", "--to", "free"}, setup);
            EXPECT_EQ(result.status, 2) << c.name;
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "standard input: " + c.what);
        }
    }
}

// The little-endian fields of a zip header, each a value and its width in bytes.
std::string ZipFields(std::initializer_list<std::pair<std::uint32_t, int>> fields) {
    std::string bytes;
    for (const auto& [value, width] : fields) {
        for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// A product database of some 900 MB whose one member, stored, is a hole of
// NUL bytes: it takes no room on the disk. Its data is never read, so its
// CRC is left 0.
void WriteLargeProductDatabase(const std::string& path) {
    constexpr std::uint32_t kDataSize = 900u * 1024 * 1024;
    const std::string name = "M-0083/M-0083_A-0001-10-ABCD.xml";
    const auto nameLength = static_cast<std::uint32_t>(name.size());
    // Version, flags, stored, time, date, CRC, both sizes, name and extra lengths.
    const std::string local = std::string("PK\x03\x04", 4) +
                              ZipFields({{20, 2}, {0, 2}, {0, 2}, {0, 2}, {0x21, 2}, {0, 4}, {kDataSize, 4},
                                         {kDataSize, 4}, {nameLength, 2}, {0, 2}}) +
                              name;
    // The same after the version that made it, then the lengths of extra and
    // comment, disk, attributes and where the local header stands.
    const std::string central = std::string("PK\x01\x02", 4) +
                                ZipFields({{20, 2}, {20, 2}, {0, 2}, {0, 2}, {0, 2}, {0x21, 2}, {0, 4}, {kDataSize, 4},
                                           {kDataSize, 4}, {nameLength, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 4},
                                           {0, 4}}) +
                                name;
    const auto directoryAt = static_cast<std::uint32_t>(local.size()) + kDataSize;
    const std::string end = std::string("PK\x05\x06", 4) +
                            ZipFields({{0, 2}, {0, 2}, {1, 2}, {1, 2}, {static_cast<std::uint32_t>(central.size()), 4},
                                       {directoryAt, 4}, {0, 2}});
    WriteWholeFile(path, local);
    std::filesystem::resize_file(path, directoryAt);
    std::ofstream(path, std::ios::binary | std::ios::app) << central << end;
}

// A large file of another kind is refused from its first bytes or its zip
// directory, never read whole: with memory bounded far below its size,
// reading it whole would fail.
TEST(EtsCli, ALargeFileOfAnotherKindIsRefusedWithoutBeingReadWhole) {
    // trelo-cli is built as this test is, with AddressSanitizer or without.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the bound allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the bound allows";
#endif
#endif
    const std::string directory = MakeScratchDirectory();
    const std::string nul = directory + "/nul.bin";
    WriteWholeFile(nul, "");
    std::filesystem::resize_file(nul, 900 * 1024 * 1024);  // a hole, no disk space
    const std::string database = directory + "/MDT.knxprod";
    WriteLargeProductDatabase(database);
    const std::string exportInstead = ", not read: export group addresses as CSV or XML from ETS\n";
    for (const auto& [path, what] : std::vector<std::pair<std::string, std::string>>{
             {nul, "a binary file (it holds NUL bytes)"}, {database, "an ETS product database (.knxprod)"}}) {
        const ProcessResult result = trelo::testing::RunProcess(
            "/bin/sh", {"-c", "ulimit -v 262144 && exec \"$0\" \"$@\"", TRELO_CLI_PATH, "--ets", path},
            std::string());
        EXPECT_EQ(result.status, 2) << path;
        EXPECT_EQ(result.err, path + ": " + what + exportInstead);
    }
    std::filesystem::remove_all(directory);
}

// Input beyond the bound is refused: a file by its size before it is read,
// endless input (a device, a pipe) as soon as one byte more than the bound
// came. The bound is that of a project's inflation, 512 MiB; this test sets a
// bound of 1 MiB through TRELO_TEST_LARGEST_INPUT, which trelo-cli reads for
// tests only, so that it costs a megabyte instead of half a gigabyte.
TEST(EtsCli, InputBeyondTheBoundIsRefusedAtTheBound) {
    constexpr std::size_t kBound = std::size_t{1} << 20;
    const std::string directory = MakeScratchDirectory();
    const std::string atBound = directory + "/at-bound.csv";
    const std::string beyond = directory + "/beyond.csv";
    // Blank lines after a valid export: one byte more is one line end more.
    std::string bytes = ReadFixture("one_one_3level.csv");
    bytes += std::string(kBound - bytes.size(), '\n');
    WriteWholeFile(atBound, bytes);
    WriteWholeFile(beyond, bytes + "\n");
    // Standard input that a shell has already read a line of: what is left is
    // at the bound.
    const std::string afterALine = directory + "/after-a-line.csv";
    WriteWholeFile(afterALine, "#\n" + bytes);
    const std::string tooLarge = ": it is larger than 1 MiB, which no ETS file is\n";
    struct Case {
        std::string shell;  // the command, run by /bin/sh with trelo-cli as "$0"
        int status;
        std::string err;
    };
    ::setenv("TRELO_TEST_LARGEST_INPUT", std::to_string(kBound).c_str(), 1);
    for (const Case& c : std::vector<Case>{
             {"exec \"$0\" --ets /dev/zero", 2, "trelo-cli: cannot read /dev/zero" + tooLarge},
             {"head -c 2000000 /dev/zero | \"$0\" --ets -", 2, "trelo-cli: cannot read standard input" + tooLarge},
             {"exec \"$0\" --ets '" + beyond + "'", 2, "trelo-cli: cannot read " + beyond + tooLarge},
             {"exec \"$0\" --ets - <'" + beyond + "'", 2, "trelo-cli: cannot read standard input" + tooLarge},
             {"cat '" + beyond + "' | \"$0\" --ets -", 2, "trelo-cli: cannot read standard input" + tooLarge},
             {"exec \"$0\" --ets '" + atBound + "'", 0, ""},
             {"cat '" + atBound + "' | \"$0\" --ets -", 0, ""},
             {"{ read -r line; exec \"$0\" --ets -; } <'" + afterALine + "'", 0, ""},
         }) {
        const ProcessResult result = trelo::testing::RunProcess("/bin/sh", {"-c", c.shell, TRELO_CLI_PATH});
        EXPECT_EQ(result.status, c.status) << c.shell;
        EXPECT_EQ(result.err, c.err) << c.shell;
        if (c.status == 0) {
            EXPECT_NE(result.out, "") << c.shell;
        }
    }
    ::unsetenv("TRELO_TEST_LARGEST_INPUT");
}

// A named pipe (as /dev/null or /dev/stdout) is written into, not replaced
// by a file renamed over it.
TEST(EtsCli, WritesIntoAPipeThatOutputNames) {
    const std::string directory = MakeScratchDirectory();
    const std::string pipe = directory + "/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Open for reading first, so that trelo-cli's open does not wait.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::vector<std::string> convert{"--ets", FixturePath("one_one_3level.csv"), "--to", "2-level"};
    std::vector<std::string> intoPipe = convert;
    intoPipe.insert(intoPipe.end(), {"--output", pipe});
    const ProcessResult result = RunCli(intoPipe);
    EXPECT_EQ(result.status, 0) << result.err;
    std::string received;
    std::array<char, 4096> chunk;
    for (ssize_t got; (got = ::read(reader, chunk.data(), chunk.size())) > 0;) received.append(chunk.data(), got);
    ::close(reader);
    EXPECT_EQ(received, RunCli(convert).out);
    struct stat status {};
    ASSERT_EQ(::stat(pipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(FilesIn(directory), (std::vector<std::string>{"pipe"}));
}

// An existing file that --output names is replaced as writing with `>` would
// change it: it keeps its permissions, and a link is written through to its
// file rather than replaced by one.
TEST(EtsCli, AnOutputFileKeepsItsPermissionsAndALinkStaysALink) {
    const std::string directory = MakeScratchDirectory();
    const std::string kept = directory + "/kept.csv";
    const std::string link = directory + "/link.csv";
    WriteWholeFile(kept, "old\n");
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("kept.csv", link.c_str()), 0);
    const std::vector<std::string> convert{"--ets", FixturePath("one_one_3level.csv"), "--to", "2-level"};
    const std::string expected = RunCli(convert).out;
    ASSERT_FALSE(expected.empty());
    for (const std::string& output : {kept, link}) {
        std::vector<std::string> arguments = convert;
        arguments.insert(arguments.end(), {"--output", output});
        const ProcessResult result = RunCli(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(ReadWholeFile(kept), expected) << output;
        struct stat status {};
        ASSERT_EQ(::stat(kept.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640u) << output;
        ASSERT_EQ(::lstat(link.c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << output;
        WriteWholeFile(kept, "old\n");
    }
    EXPECT_EQ(FilesIn(directory), (std::vector<std::string>{"kept.csv", "link.csv"}));
}

// "-" is standard output, as for --ets and --password-file: no file named "-".
TEST(EtsCli, OutputDashIsStandardOutput) {
    const std::string directory = MakeScratchDirectory();
    const std::vector<std::string> convert{"--ets", FixturePath("one_one_3level.csv"), "--to", "2-level"};
    std::vector<std::string> toDash = convert;
    toDash.insert(toDash.end(), {"--output", "-"});
    const ProcessResult result = trelo::testing::RunProcess(
        "/bin/sh", [&] {
            std::vector<std::string> arguments{"-c", "cd \"$0\" && exec \"$@\"", directory, TRELO_CLI_PATH};
            arguments.insert(arguments.end(), toDash.begin(), toDash.end());
            return arguments;
        }(),
        std::string());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, RunCli(convert).out);
    EXPECT_FALSE(result.out.empty());
    EXPECT_EQ(FilesIn(directory), std::vector<std::string>{});
}

// An export of `rows` addresses in 3-level style, and the same converted to
// free style: every row is an edit between two pieces of the input, so a
// large export is written in more pieces than one system call takes.
struct LargeExport {
    std::string threeLevel;
    std::string free;
};

LargeExport LargeExportOf(int rows) {
    const std::string header = "\"Group name\";\"Address\";\"Central\";\"Unfiltered\";\"Description\";"
                               "\"DatapointType\";\"Security\"\r\n";
    LargeExport files{header, header};
    for (int i = 0; i < rows; ++i) {
        const int value = 1 + 97 * i;
        const std::string before = "\"Licht " + std::to_string(i) + "\";\"";
        const std::string after = "\";\"\";\"\";\"\";\"DPST-1-1\";\"Auto\"\r\n";
        files.threeLevel += before + std::to_string(value >> 11) + "/" + std::to_string((value >> 8) & 7) + "/" +
                            std::to_string(value & 0xFF) + after;
        files.free += before + std::to_string(value) + after;
    }
    return files;
}

// Where two long texts first differ, for a message shorter than the texts.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (a == actual.end() && e == expected.end()) return "none";
    const auto at = static_cast<std::size_t>(a - actual.begin());
    return "at byte " + std::to_string(at) + " of " + std::to_string(actual.size()) + ": \"" +
           actual.substr(at, 40) + "\" where \"" + expected.substr(at, 40) + "\" was expected";
}

TEST(EtsCli, ALargeExportIsWrittenWholeToAFileAndToStandardOutput) {
    const LargeExport files = LargeExportOf(600);
    const std::string directory = MakeScratchDirectory();
    WriteWholeFile(directory + "/in.csv", files.threeLevel);
    const ProcessResult toFile =
        RunCli({"--ets", directory + "/in.csv", "--to", "free", "--output", directory + "/out.csv"});
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.err, "");
    EXPECT_EQ(FirstDifference(ReadWholeFile(directory + "/out.csv"), files.free), "none");
    const ProcessResult toOutput = RunCli({"--ets", directory + "/in.csv", "--to", "free"});
    EXPECT_EQ(toOutput.status, 0) << toOutput.err;
    EXPECT_EQ(FirstDifference(toOutput.out, files.free), "none");
}

// A file that cannot be written to its end (here: past the size that the
// system lets the process write) is loud, leaves the earlier file as it was
// and no temporary file beside it.
TEST(EtsCli, AFailedWriteLeavesTheOutputAsItWasAndNothingBeside) {
    const std::string directory = MakeScratchDirectory();
    WriteWholeFile(directory + "/in.csv", LargeExportOf(600).threeLevel);
    WriteWholeFile(directory + "/out.csv", "what was there before\n");
    // Files of at most 4 blocks; writing past that fails with EFBIG rather
    // than ending the process, as SIGXFSZ is ignored.
    const ProcessResult result = trelo::testing::RunProcess(
        "/bin/sh",
        {"-c", "trap '' XFSZ; ulimit -f 4 && exec \"$0\" \"$@\"", TRELO_CLI_PATH, "--ets", directory + "/in.csv",
         "--to", "free", "--output", directory + "/out.csv"},
        std::string());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "trelo-cli: cannot write " + directory + "/out.csv: File too large\n");
    EXPECT_EQ(ReadWholeFile(directory + "/out.csv"), "what was there before\n");
    EXPECT_EQ(FilesIn(directory), (std::vector<std::string>{"in.csv", "out.csv"}));
}

TEST(EtsCli, AnOutputThatCannotBeWrittenIsLoud) {
    ProcessSetup setup;
    setup.outputTarget = OutputTarget::FullDevice;
    const ProcessResult result =
        trelo::testing::RunProcess(TRELO_CLI_PATH, {"--ets", FixturePath("export_2level.xml"), "--to", "3-level"}, setup);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "trelo-cli: cannot write standard output: No space left on device\n");
}

}  // namespace
