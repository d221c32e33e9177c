// trelo-cli --ets on projects that the tests make, run as a process; the
// password prompt on a pseudo-terminal, as a user meets it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/ets/project_fixtures.h"
#include "tests/support/process.h"

namespace {

using trelo::testing::ProcessResult;
using trelo::testing::Protection;

const std::string kPassword = "Pässwörd €";
// Python's hashlib: base64 of PBKDF2-HMAC-SHA256 over kPassword in UTF-16LE.
const std::string kEts6ArchivePassword = "UOg051+1sL8qeCNydb6QQjRIDA19qgCQRw/Eh4abS78=";

const std::string kRanges =
    "<GroupRange Id=\"P-0001-0_GR-1\" RangeStart=\"0\" RangeEnd=\"2047\" Name=\"Licht\" Puid=\"2\">\r\n"
    "  <GroupRange Id=\"P-0001-0_GR-2\" RangeStart=\"256\" RangeEnd=\"511\" Name=\"Küche\" Puid=\"3\">\r\n"
    "    <GroupAddress Id=\"P-0001-0_GA-1\" Address=\"257\" Name=\"Decke \\ &quot;schalten&quot;\""
    " DatapointType=\"DPST-1-1\" Description=\"an/aus\" Puid=\"4\" />\r\n"
    "  </GroupRange>\r\n"
    "</GroupRange>\r\n"
    "<GroupRange Id=\"P-0001-0_GR-3\" RangeStart=\"63488\" RangeEnd=\"65535\" Name=\"Zentral\" Puid=\"6\">\r\n"
    "  <GroupAddress Id=\"P-0001-0_GA-4\" Address=\"65535\" Name=\"Alles aus\" Central=\"true\""
    " Unfiltered=\"true\" Puid=\"9\" />\r\n"
    "</GroupRange>\r\n";

std::string Information(const std::string& style) {
    return trelo::testing::ProjectInformationXml("Villa Kunterbunt", style);
}

// A project written to a file of its own.
std::string ProjectFile(const std::string& bytes) {
    const std::string path = trelo::testing::MakeScratchDirectory() + "/Villa Kunterbunt.knxproj";
    trelo::testing::WriteWholeFile(path, bytes);
    return path;
}

ProcessResult RunCli(const std::vector<std::string>& arguments, const std::string& input = {}) {
    return trelo::testing::RunProcess(TRELO_CLI_PATH, arguments, input);
}

std::vector<nlohmann::json> JsonLines(const std::string& out) {
    std::vector<nlohmann::json> objects;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        objects.push_back(nlohmann::json::parse(line));
    }
    return objects;
}

// The two addresses of kRanges as --json lists them from a 3-level project.
void ExpectListing(const ProcessResult& result) {
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto lines = JsonLines(result.out);
    ASSERT_EQ(lines.size(), 2u) << result.out;
    EXPECT_EQ(lines[0],
              nlohmann::json::parse(R"({"address": "0/1/1", "free": 257, "three_level": "0/1/1", "two_level": "0/257",
                 "hex": "0101", "name": "Decke \\ \"schalten\"", "dpt": "DPST-1-1", "type": "DPST-1-1",
                 "description": "an/aus", "central": false, "unfiltered": false, "ranges": ["Licht", "Küche"],
                 "objects": []})"));
    EXPECT_EQ(lines[1], nlohmann::json::parse(R"({"address": "31/7/255", "free": 65535, "three_level": "31/7/255",
                 "two_level": "31/2047", "hex": "FFFF", "name": "Alles aus", "dpt": null, "type": null,
                 "description": "", "central": true, "unfiltered": true, "ranges": ["Zentral"], "objects": []})"));
}

TEST(ProjectCliTest, ListsAPlainProjectAsJsonLinesWithoutLineNumbers) {
    const std::string project =
        ProjectFile(trelo::testing::PlainProject(Information("ThreeLevel"), trelo::testing::InstallationXml(kRanges)));
    ExpectListing(RunCli({"--ets", project, "--json"}));
}

struct SchemeCase {
    std::string name;
    Protection protection;
    std::string archivePassword;
};

class ProtectedProjectCliTest : public ::testing::TestWithParam<SchemeCase> {
protected:
    static std::string Project() {
        return ProjectFile(trelo::testing::ProtectedProject(Information("ThreeLevel"),
                                                            trelo::testing::InstallationXml(kRanges),
                                                            GetParam().protection, GetParam().archivePassword));
    }
};

TEST_P(ProtectedProjectCliTest, TakesThePasswordFromAFileOrStandardInput) {
    const std::string project = Project();
    const std::string passwordFile = trelo::testing::MakeScratchDirectory() + "/password";
    // The password file's line end, LF or CR LF, is no part of the password.
    for (const std::string& line : {kPassword + "\n", kPassword + "\r\n", kPassword}) {
        trelo::testing::WriteWholeFile(passwordFile, line);
        ExpectListing(RunCli({"--ets", project, "--json", "--password-file", passwordFile}));
    }
    ExpectListing(RunCli({"--ets", project, "--json", "--password-file", "-"}, kPassword + "\nrest\n"));
}

TEST_P(ProtectedProjectCliTest, RefusesWithoutOrWithAWrongPasswordInOneLine) {
    const std::string project = Project();
    const std::string passwordFile = trelo::testing::MakeScratchDirectory() + "/password";
    trelo::testing::WriteWholeFile(passwordFile, "Passwort\n");
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--ets", project, "--json"},
             {"--ets", project, "--json", "--password-file", passwordFile},
             {"--ets", project, "--json", "--password-file", passwordFile + ".missing"}}) {
        const ProcessResult result = RunCli(arguments);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.err.find("Passwort"), std::string::npos) << "the password is shown: " << result.err;
    }
}

TEST_P(ProtectedProjectCliTest, RefusesToReadTheProjectAndItsPasswordBothFromStandardInput) {
    const std::string project = trelo::testing::ReadWholeFile(Project());
    const ProcessResult result = RunCli({"--ets", "-", "--json", "--password-file", "-"}, project);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "trelo-cli: --ets - and --password-file - cannot both read standard input\n");
    // From standard input the project is read, with the password from a file.
    const std::string passwordFile = trelo::testing::MakeScratchDirectory() + "/password";
    trelo::testing::WriteWholeFile(passwordFile, kPassword + "\n");
    ExpectListing(RunCli({"--ets", "-", "--json", "--password-file", passwordFile}, project));
}

INSTANTIATE_TEST_SUITE_P(Schemes, ProtectedProjectCliTest,
                         ::testing::Values(SchemeCase{"Ets5Traditional", Protection::Traditional, kPassword},
                                           SchemeCase{"Ets6Aes", Protection::Aes, kEts6ArchivePassword}),
                         [](const auto& info) { return info.param.name; });

// One --password-file opens every protected project of several, whatever
// their scheme; a plain one beside them needs none.
TEST(ProjectCliTest, OnePasswordFileOpensEveryProtectedProjectOfSeveral) {
    const std::string ets5 = ProjectFile(trelo::testing::ProtectedProject(
        Information("ThreeLevel"), trelo::testing::InstallationXml(kRanges), Protection::Traditional, kPassword));
    const std::string ets6 =
        ProjectFile(trelo::testing::ProtectedProject(Information("ThreeLevel"), trelo::testing::InstallationXml(kRanges),
                                                     Protection::Aes, kEts6ArchivePassword));
    const std::string plain =
        ProjectFile(trelo::testing::PlainProject(Information("ThreeLevel"), trelo::testing::InstallationXml(kRanges)));
    const std::string passwordFile = trelo::testing::MakeScratchDirectory() + "/password";
    trelo::testing::WriteWholeFile(passwordFile, kPassword + "\n");

    const ProcessResult listed =
        RunCli({"--ets", ets5, "--ets", plain, "--ets", ets6, "--json", "--password-file", passwordFile});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::vector<std::string> files;
    for (const nlohmann::json& line : JsonLines(listed.out)) files.push_back(line["file"]);
    EXPECT_EQ(files, (std::vector<std::string>{ets5, ets5, plain, plain, ets6, ets6}));

    const ProcessResult alone = RunCli({"--ets", plain, "--to", "3-level"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    const ProcessResult merged =
        RunCli({"--ets", ets5, "--ets", ets6, "--ets", plain, "--to", "3-level", "--password-file", passwordFile});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out, alone.out);

    // Without it, off a terminal, the first protected project is refused and
    // nothing is written.
    const ProcessResult without = RunCli({"--ets", plain, "--ets", ets6, "--to", "3-level"});
    EXPECT_EQ(without.status, 2);
    EXPECT_EQ(without.out, "");
    EXPECT_TRUE(without.err.starts_with(ets6 + ": ")) << without.err;
}

TEST(ProjectCliTest, RefusesADamagedProjectOrABombInOneLineAndWritesNothing) {
    const std::string good =
        trelo::testing::PlainProject(Information("ThreeLevel"), trelo::testing::InstallationXml(kRanges));
    const std::string bomb = trelo::testing::PlainProject(
        Information("ThreeLevel"), trelo::testing::InstallationXml("") + std::string(80 * 1024 * 1024, ' '));
    for (const std::string& bytes : {good.substr(0, good.size() / 2), bomb}) {
        const std::string project = ProjectFile(bytes);
        const std::string output = project + ".xml";
        const ProcessResult result = RunCli({"--ets", project, "--to", "free", "--output", output});
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // Nothing beside the project: no output, no temporary file left.
        const auto folder = std::filesystem::directory_iterator(std::filesystem::path(project).parent_path());
        EXPECT_EQ(std::distance(begin(folder), end(folder)), 1);
    }
}

struct TargetCase {
    std::string style;
    std::string first;
    std::string last;
    std::string firstRanges;  // JSON: the group ranges that the target style keeps
    std::string lastRanges;
};

TEST(ProjectCliTest, ConvertsAProjectIntoAnXmlExportOfTheTargetStyle) {
    const std::string project =
        ProjectFile(trelo::testing::PlainProject(Information("ThreeLevel"), trelo::testing::InstallationXml(kRanges)));
    // 2-level keeps the main groups only; free holds every range.
    for (const TargetCase& row :
         std::vector<TargetCase>{{"3-level", "0/1/1", "31/7/255", R"(["Licht", "Küche"])", R"(["Zentral"])"},
                                 {"2-level", "0/257", "31/2047", R"(["Licht"])", R"(["Zentral"])"},
                                 {"free", "257", "65535", R"(["Licht", "Küche"])", R"(["Zentral"])"}}) {
        const std::string output = project + "." + row.style + ".xml";
        const ProcessResult converted = RunCli({"--ets", project, "--to", row.style, "--output", output});
        ASSERT_EQ(converted.status, 0) << converted.err;
        EXPECT_EQ(converted.out, "");
        // The export reads back with the same addresses in the target style.
        const ProcessResult listed = RunCli({"--ets", output, "--json"});
        ASSERT_EQ(listed.status, 0) << listed.err;
        const auto lines = JsonLines(listed.out);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0]["address"], row.first) << row.style;
        EXPECT_EQ(lines[0]["free"], 257);
        EXPECT_EQ(lines[0]["name"], "Decke \\ \"schalten\"");
        EXPECT_EQ(lines[0]["dpt"], "DPST-1-1");
        EXPECT_EQ(lines[0]["ranges"], nlohmann::json::parse(row.firstRanges)) << row.style;
        EXPECT_EQ(lines[1]["address"], row.last) << row.style;
        EXPECT_EQ(lines[1]["central"], true);
        EXPECT_EQ(lines[1]["ranges"], nlohmann::json::parse(row.lastRanges)) << row.style;
    }
}

const std::string kEtsCsvHeader =
    "\"Group name\"\t\"Address\"\t\"Central\"\t\"Unfiltered\"\t\"Description\"\t\"DatapointType\"\t\"Security\"\r\n";

struct CsvCase {
    std::vector<std::string> options;  // after --ets PROJECT; OUT stands for the output file
    std::string output;                // the output file's name
    std::string style;                 // what the written addresses are in
};

// A project written as CSV, whichever way the command line asks for it,
// begins with ETS's header and reads back with what the project lists.
TEST(ProjectCliTest, WritesAProjectAsAnEtsCsvExportThatReadsBackWithTheSameAddresses) {
    const std::string project =
        ProjectFile(trelo::testing::PlainProject(Information("ThreeLevel"), trelo::testing::InstallationXml(kRanges)));
    const ProcessResult listed = RunCli({"--ets", project, "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const auto expected = JsonLines(listed.out);
    const std::string folder = std::filesystem::path(project).parent_path().string();
    for (const CsvCase& row : std::vector<CsvCase>{
             {{"--format", "csv", "--output", "OUT"}, "own.txt", "3-level"},
             {{"--output", "OUT"}, "own.csv", "3-level"},
             {{"--output", "OUT"}, "OWN.CSV", "3-level"},
             {{"--to", "3-level", "--format", "csv", "--output", "OUT"}, "three.csv", "3-level"},
             {{"--to", "2-level", "--output", "OUT"}, "two.Csv", "2-level"},
             {{"--output", "OUT", "--to", "free", "--format", "csv"}, "free.csv", "free"},
         }) {
        const std::string output = folder + "/" + row.output;
        std::vector<std::string> arguments{"--ets", project};
        for (const std::string& option : row.options) arguments.push_back(option == "OUT" ? output : option);
        const ProcessResult written = RunCli(arguments);
        ASSERT_EQ(written.status, 0) << row.output << ": " << written.err;
        EXPECT_EQ(written.out, "");
        const std::string bytes = trelo::testing::ReadWholeFile(output);
        EXPECT_EQ(bytes.substr(0, kEtsCsvHeader.size()), kEtsCsvHeader) << row.output;
        const ProcessResult back = RunCli({"--ets", output, "--json"});
        ASSERT_EQ(back.status, 0) << back.err;
        const auto lines = JsonLines(back.out);
        ASSERT_EQ(lines.size(), expected.size()) << bytes;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            for (const char* key : {"free", "name", "dpt", "description", "central", "unfiltered"}) {
                EXPECT_EQ(lines[i][key], expected[i][key]) << row.output << " " << key;
            }
            const nlohmann::json address = row.style == "3-level"   ? expected[i]["three_level"]
                                           : row.style == "2-level" ? expected[i]["two_level"]
                                                                    : nlohmann::json(expected[i]["free"].dump());
            EXPECT_EQ(lines[i]["address"], address)
                << row.output;
        }
    }
}

// Without --to, --format or --output, a project is listed as before; with
// them it is written in its own style, and CSV to standard output too.
TEST(ProjectCliTest, WritesAProjectInItsOwnStyleWhenOnlyTheFormatIsGiven) {
    for (const std::string& style : {std::string("TwoLevel"), std::string("ThreeLevel")}) {
        const std::string project =
            ProjectFile(trelo::testing::PlainProject(Information(style), trelo::testing::InstallationXml(kRanges)));
        const ProcessResult written = RunCli({"--ets", project, "--format", "csv"});
        ASSERT_EQ(written.status, 0) << written.err;
        const std::string first = style == "TwoLevel" ? "\"0/257\"" : "\"0/1/1\"";
        EXPECT_NE(written.out.find("\"Decke \\ \"\"schalten\"\"\"\t" + first), std::string::npos) << written.out;
        const ProcessResult xml = RunCli({"--ets", project, "--format", "xml"});
        ASSERT_EQ(xml.status, 0) << xml.err;
        EXPECT_NE(xml.out.find("Address=" + first), std::string::npos) << xml.out;
    }
}

struct RefusalCase {
    std::vector<std::string> options;  // after --ets FILE; OUT stands for the output file
    std::string output;
    std::string err;  // FOLDER stands for the scratch folder
};

// A format that the command line contradicts, or that the input cannot be
// written as, is refused in one line before anything is written.
TEST(ProjectCliTest, RefusesAFormatThatContradictsTheOutputOrTheInputAndWritesNothing) {
    const std::string folder = trelo::testing::MakeScratchDirectory();
    const std::string project = folder + "/p.knxproj";
    trelo::testing::WriteWholeFile(
        project, trelo::testing::PlainProject(Information("ThreeLevel"), trelo::testing::InstallationXml(kRanges)));
    const std::string csv = folder + "/e.csv";
    trelo::testing::WriteWholeFile(csv, kEtsCsvHeader + "\"A\"\t\"1/2/3\"\t\"\"\t\"\"\t\"\"\t\"\"\t\"Auto\"\r\n");
    const std::string xml = folder + "/e.xml";
    ASSERT_EQ(RunCli({"--ets", project, "--output", xml}).status, 0);
    for (const RefusalCase& row : std::vector<RefusalCase>{
             {{"--ets", project, "--format", "xml", "--output", "OUT"}, "x.csv",
              "trelo-cli: --format xml contradicts --output FOLDER/x.csv: give an OUT that ends in .xml, or leave "
              "--format out\n"},
             {{"--ets", project, "--format", "csv", "--output", "OUT"}, "x.XML",
              "trelo-cli: --format csv contradicts --output FOLDER/x.XML: give an OUT that ends in .csv, or leave "
              "--format out\n"},
             {{"--ets", csv, "--to", "2-level", "--output", "OUT"}, "x.xml",
              "FOLDER/e.csv: a CSV export is written as CSV only: --output FOLDER/x.xml asks for XML (a project can "
              "be written as either)\n"},
             {{"--ets", xml, "--format", "csv", "--output", "OUT"}, "x.txt",
              "FOLDER/e.xml: an XML export is written as XML only: --format csv asks for CSV (a project can be written "
              "as either)\n"},
             {{"--ets", project, "--format", "csv", "--json"}, "",
              "trelo-cli: --format writes a file, --json lists addresses: give one of them\n"},
             {{"--ets", project, "--fill-types"}, "",
              "trelo-cli: --fill-types fills the types of a written file: give --to, --format or --output\n"},
             {{"--ets", project, "--format", "CSV"}, "", "trelo-cli: --format takes csv or xml, not \"CSV\" (did you mean csv?)\n"},
             {{"--ets", project, "--format", "csv", "--output", "OUT"}, "no/such/folder.csv",
              "trelo-cli: cannot write FOLDER/no/such/folder.csv: No such file or directory\n"},
         }) {
        std::vector<std::string> arguments;
        for (const std::string& option : row.options) arguments.push_back(option == "OUT" ? folder + "/" + row.output : option);
        const ProcessResult result = RunCli(arguments);
        std::string err = row.err;
        for (std::size_t at = err.find("FOLDER"); at != std::string::npos; at = err.find("FOLDER")) err.replace(at, 6, folder);
        EXPECT_EQ(result.status, 2) << err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, err);
        // Nothing beside the three inputs.
        const auto files = std::filesystem::directory_iterator(folder);
        EXPECT_EQ(std::distance(begin(files), end(files)), 3) << err;
    }
}

// --fill-types names, in one line, the written addresses that are still
// without a type: here the one that has no type of its own and no objects.
TEST(ProjectCliTest, FillTypesNamesTheAddressesStillWithoutATypeInOneLine) {
    const std::string project =
        ProjectFile(trelo::testing::PlainProject(Information("ThreeLevel"), trelo::testing::InstallationXml(kRanges)));
    for (const std::string& format : {std::string("csv"), std::string("xml")}) {
        // --quiet leaves out the note of the middle groups, not this line.
        const ProcessResult filled =
            RunCli({"--ets", project, "--format", format, "--fill-types", "--to", "2-level", "--quiet"});
        ASSERT_EQ(filled.status, 0) << filled.err;
        EXPECT_EQ(filled.err, project + ": 1 of 2 addresses has no type: 31/2047\n");
        EXPECT_EQ(filled.out, RunCli({"--ets", project, "--format", format, "--to", "2-level"}).out);
    }
    // Of many, the count and the first ten.
    std::string ranges = "<GroupRange Id=\"P-0001-0_GR-1\" RangeStart=\"1\" RangeEnd=\"2047\" Name=\"A\" Puid=\"2\">";
    for (int value = 1; value <= 12; ++value) {
        ranges += "<GroupAddress Id=\"P-0001-0_GA-" + std::to_string(value) + "\" Address=\"" + std::to_string(value) +
                  "\" Name=\"n\" Puid=\"" + std::to_string(value + 2) + "\"" +
                  (value == 3 ? " DatapointType=\"DPST-1-1\"" : "") + " />";
    }
    ranges += "</GroupRange>";
    const std::string many =
        ProjectFile(trelo::testing::PlainProject(Information("Free"), trelo::testing::InstallationXml(ranges)));
    const ProcessResult filled = RunCli({"--ets", many, "--format", "csv", "--fill-types"});
    ASSERT_EQ(filled.status, 0) << filled.err;
    EXPECT_EQ(filled.err, many + ": 11 of 12 addresses have no type: 1, 2, 4, 5, 6, 7, 8, 9, 10, 11 and 1 more\n");
}

// Runs trelo-cli on a pseudo-terminal, answers its prompt with `typed`, and
// returns all that the terminal showed; the exit status goes to `status`
// (-1 for a program ended by a signal), and whether the terminal echoes
// afterwards to `echoes`. With `errorFile`, standard error goes to that file
// instead of the terminal, as with 2>FILE.
std::string RunOnTerminal(const std::vector<std::string>& arguments, const std::string& typed, int& status,
                          bool& echoes, const std::string& errorFile = {}) {
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        if (!errorFile.empty()) {
            const int file = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (file < 0 || dup2(file, STDERR_FILENO) != STDERR_FILENO) _exit(126);
            close(file);
        }
        std::vector<char*> argv{const_cast<char*>(TRELO_CLI_PATH)};
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(TRELO_CLI_PATH, argv.data());
        _exit(127);
    }
    std::string shown;
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline || poll(&ready, 1, 100) < 0) {
            kill(child, SIGKILL);
            break;
        }
        if ((ready.revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[4096];
            const ssize_t got = read(terminal, buffer, sizeof buffer);
            if (got <= 0) {
                break;  // the program has ended and closed the terminal
            }
            shown.append(buffer, static_cast<std::size_t>(got));
        }
        if (!answered && shown.find(": ") != std::string::npos) {
            // Typed only once the prompt is there, as a person would.
            (void)!write(terminal, typed.data(), typed.size());
            answered = true;
        }
    }
    termios after{};
    echoes = tcgetattr(terminal, &after) == 0 && (after.c_lflag & ECHO) != 0;
    close(terminal);
    int waited = 0;
    waitpid(child, &waited, 0);
    status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
    return shown;
}

TEST(ProjectCliTest, AsksForThePasswordOnATerminalWithoutEchoingIt) {
    const std::string project = ProjectFile(trelo::testing::ProtectedProject(
        Information("ThreeLevel"), trelo::testing::InstallationXml(kRanges), Protection::Aes, kEts6ArchivePassword));
    int status = -1;
    bool echoes = false;
    const std::string shown = RunOnTerminal({"--ets", project, "--json"}, kPassword + "\n", status, echoes);
    EXPECT_EQ(status, 0) << shown;
    EXPECT_NE(shown.find("Password for " + project + ": "), std::string::npos) << shown;
    EXPECT_EQ(shown.find(kPassword), std::string::npos) << "echoed: " << shown;
    EXPECT_NE(shown.find("\"three_level\":\"31/7/255\""), std::string::npos) << shown;
    EXPECT_TRUE(echoes);

    const std::string wrong = RunOnTerminal({"--ets", project, "--json"}, "Passwort\n", status, echoes);
    EXPECT_EQ(status, 2) << wrong;
    EXPECT_EQ(wrong.find("Passwort"), std::string::npos) << "echoed: " << wrong;
    EXPECT_NE(wrong.find("the password does not open the project"), std::string::npos) << wrong;
    EXPECT_TRUE(echoes);

    // Ctrl+D at the prompt: the refusal stands on a line of its own, not
    // after the prompt.
    const std::string ended = RunOnTerminal({"--ets", project, "--json"}, "\x04", status, echoes);
    EXPECT_EQ(status, 2) << ended;
    EXPECT_NE(ended.find("Password for " + project + ": \r\n" + project + ": no password given"), std::string::npos)
        << ended;
    EXPECT_TRUE(echoes);

    // Standard error to a file (2>log): the prompt is still on the terminal,
    // and only the messages go to the file.
    const std::string log = trelo::testing::MakeScratchDirectory() + "/log";
    const std::string logged = RunOnTerminal({"--ets", project, "--json"}, "Passwort\n", status, echoes, log);
    EXPECT_EQ(status, 2) << logged;
    EXPECT_NE(logged.find("Password for " + project + ": "), std::string::npos) << logged;
    EXPECT_EQ(trelo::testing::ReadWholeFile(log), project + ": the password does not open the project\n");

    // Ctrl+C at the prompt ends trelo-cli and leaves the terminal echoing.
    const std::string interrupted = RunOnTerminal({"--ets", project, "--json"}, "Pass\x03", status, echoes);
    EXPECT_EQ(status, -1) << interrupted;
    EXPECT_TRUE(echoes) << "the terminal was left without echo";
}

// trelo-cli on a pseudo-terminal as a shell with job control runs it: in a
// process group of its own in the foreground, under a session leader that
// acts as the shell. When trelo-cli stops, the "shell" takes the terminal
// back and says so on `stops`; when the test writes to `resume`, it gives
// the terminal back to trelo-cli and continues it, as fg does.
struct Job {
    pid_t shell = -1;
    int terminal = -1;
    int stops = -1;
    int resume = -1;
};

Job StartJob(const std::vector<std::string>& arguments) {
    int stops[2];
    int resume[2];
    if (pipe(stops) != 0 || pipe(resume) != 0) return {};
    Job job;
    job.shell = forkpty(&job.terminal, nullptr, nullptr, nullptr);
    if (job.shell == 0) {
        close(stops[0]);
        close(resume[1]);
        signal(SIGTTOU, SIG_IGN);  // a shell hands the terminal on from the background
        const pid_t cli = fork();
        if (cli == 0) {
            setpgid(0, 0);
            tcsetpgrp(STDIN_FILENO, getpid());
            signal(SIGTTOU, SIG_DFL);
            std::vector<char*> argv{const_cast<char*>(TRELO_CLI_PATH)};
            for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(TRELO_CLI_PATH, argv.data());
            _exit(127);
        }
        setpgid(cli, cli);
        tcsetpgrp(STDIN_FILENO, cli);
        for (;;) {
            int waited = 0;
            if (waitpid(cli, &waited, WUNTRACED) != cli) _exit(125);
            if (!WIFSTOPPED(waited)) _exit(WIFEXITED(waited) ? WEXITSTATUS(waited) : 124);
            tcsetpgrp(STDIN_FILENO, getpgrp());
            char order = 'S';
            if (write(stops[1], &order, 1) != 1 || read(resume[0], &order, 1) != 1) {
                kill(cli, SIGKILL);
                _exit(123);
            }
            tcsetpgrp(STDIN_FILENO, cli);
            kill(-cli, SIGCONT);
        }
    }
    close(stops[1]);
    close(resume[0]);
    job.stops = stops[0];
    job.resume = resume[1];
    return job;
}

// Reads what the terminal shows into `shown` until `done(shown)`, or until
// the deadline (false); also true when `stopped` and a stop is reported.
template <class Done>
bool ShowUntil(const Job& job, std::string& shown, Done&& done, bool* stopped = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done(shown)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd ready[2] = {{job.terminal, POLLIN, 0}, {job.stops, POLLIN, 0}};
        if (poll(ready, stopped != nullptr ? 2 : 1, 100) < 0) return false;
        if ((ready[0].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[4096];
            const ssize_t got = read(job.terminal, buffer, sizeof buffer);
            if (got <= 0) return done(shown);
            shown.append(buffer, static_cast<std::size_t>(got));
        }
        if (stopped != nullptr && (ready[1].revents & POLLIN) != 0) {
            char report = 0;
            *stopped = read(job.stops, &report, 1) == 1;
            return true;
        }
    }
    return true;
}

bool Echoes(const Job& job) {
    termios now{};
    return tcgetattr(job.terminal, &now) == 0 && (now.c_lflag & ECHO) != 0;
}

// Ctrl+Z at the prompt: while trelo-cli is stopped, the shell has its echo;
// after fg, echo is off again and the prompt shown again, and the password
// typed then opens the project without being shown.
TEST(ProjectCliTest, AfterCtrlZAndFgThePromptIsShownAgainWithoutEcho) {
    const std::string project = ProjectFile(trelo::testing::ProtectedProject(
        Information("ThreeLevel"), trelo::testing::InstallationXml(kRanges), Protection::Aes, kEts6ArchivePassword));
    const std::string prompt = "Password for " + project + ": ";
    const auto prompts = [&prompt](const std::string& shown) {
        std::size_t count = 0;
        for (std::size_t at = shown.find(prompt); at != std::string::npos; at = shown.find(prompt, at + 1)) ++count;
        return count;
    };
    const Job job = StartJob({"--ets", project, "--json"});
    ASSERT_GT(job.shell, 0);
    std::string shown;
    ASSERT_TRUE(ShowUntil(job, shown, [&](const std::string& s) { return prompts(s) == 1; })) << shown;
    EXPECT_FALSE(Echoes(job));
    // Half a password, then Ctrl+Z.
    (void)!write(job.terminal, "Pass\x1A", 5);
    bool stopped = false;
    ASSERT_TRUE(ShowUntil(job, shown, [](const std::string&) { return false; }, &stopped)) << shown;
    ASSERT_TRUE(stopped) << shown;
    EXPECT_TRUE(Echoes(job)) << "the stopped program left the shell without echo";
    (void)!write(job.resume, "F", 1);
    ASSERT_TRUE(ShowUntil(job, shown, [&](const std::string& s) { return prompts(s) == 2; })) << shown;
    EXPECT_FALSE(Echoes(job)) << "echo is on again after fg";
    (void)!write(job.terminal, (kPassword + "\n").data(), kPassword.size() + 1);
    EXPECT_TRUE(ShowUntil(job, shown, [](const std::string& s) { return s.find("\"31/7/255\"") != std::string::npos; }))
        << shown;
    int waited = 0;
    waitpid(job.shell, &waited, 0);
    EXPECT_TRUE(WIFEXITED(waited) && WEXITSTATUS(waited) == 0) << shown;
    EXPECT_EQ(shown.find("Pass"), shown.find("Password for")) << "typed text shown: " << shown;
    EXPECT_EQ(shown.find(kPassword), std::string::npos) << "echoed: " << shown;
    close(job.terminal);
    close(job.stops);
    close(job.resume);
}

// A password file whose line ends in blanks, or that begins with a
// byte-order mark (as Notepad saves it), holds them as part of the password;
// when it does not open the project, the refusal says so.
TEST_P(ProtectedProjectCliTest, AWrongPasswordFromAFileWithBlanksOrAMarkSaysSo) {
    const std::string project = Project();
    const std::string passwordFile = trelo::testing::MakeScratchDirectory() + "/password";
    const std::string refusal = project + ": the password does not open the project";
    for (const auto& [line, doubt] : std::vector<std::pair<std::string, std::string>>{
             {kPassword + " \n", " (the password file " + passwordFile +
                                      ": its line ends in a blank, which is read as part of the password)"},
             {kPassword + " \t \r\n", " (the password file " + passwordFile +
                                          ": its line ends in 3 blanks, which are read as part of the password)"},
             {"\xEF\xBB\xBF" + kPassword + "\n",
              " (the password file " + passwordFile +
                  " begins with a byte-order mark, which is read as part of the password)"},
             {"Passwort\n", ""},
         }) {
        trelo::testing::WriteWholeFile(passwordFile, line);
        const ProcessResult result = RunCli({"--ets", project, "--json", "--password-file", passwordFile});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, refusal + doubt + "\n");
    }
}

}  // namespace
