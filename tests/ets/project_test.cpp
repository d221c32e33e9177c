/*
 * Builds project archives in memory, hands them to ReadProject and ListProject, and checks either
 * the resulting model or the reason for the refusal. Opened and Refused turn an unexpected outcome
 * into a test failure, so most tests only compare values. The text kRanges and its expected model
 * in ExpectRangesProject are shared by the tests of styles, layouts and protection. Refusals come
 * from tables whose rows make a faulty archive or faulty XML and name a part of the message. The
 * listing tests compare what a listener receives with the model of the same archive, and the last
 * ones check the password derivation and the recognition of zip files.
 */
#include "ets/project.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ets/address_text.h"
#include "ets/project_password.h"
#include "tests/ets/project_fixtures.h"

namespace trelo::ets {
namespace {

using testing::InstallationXml;
using testing::PlainProject;
using testing::ProjectInformationXml;
using testing::ProtectedProject;
using testing::Protection;
using Kind = ProjectFailure::Kind;
using namespace std::string_literals;

// Two nested ranges at each end of the 16-bit range, with every attribute an
// address can have, escaped characters and non-ASCII names.
const std::string kRanges =
    "<GroupRange Id=\"P-0001-0_GR-1\" RangeStart=\"0\" RangeEnd=\"2047\" Name=\"Licht\" Puid=\"2\">\r\n"
    "  <GroupRange Id=\"P-0001-0_GR-2\" RangeStart=\"256\" RangeEnd=\"511\" Name=\"Küche\" Puid=\"3\">\r\n"
    "    <GroupAddress Id=\"P-0001-0_GA-1\" Address=\"257\" Name=\"Decke schalten\" DatapointType=\"DPST-1-1\""
    " Description=\"an/aus\" Puid=\"4\" />\r\n"
    "    <GroupAddress Id=\"P-0001-0_GA-2\" Address=\"258\" Name=\"Decke dimmen\" DatapointType=\"DPT-3\""
    " Central=\"true\" Unfiltered=\"true\" Puid=\"5\" />\r\n"
    "  </GroupRange>\r\n"
    "</GroupRange>\r\n"
    "<GroupRange Id=\"P-0001-0_GR-3\" RangeStart=\"63488\" RangeEnd=\"65535\" Name=\"Zentral &amp; Alarm\" "
    "Puid=\"6\">\r\n"
    "  <GroupAddress Id=\"P-0001-0_GA-3\" Address=\"63488\" Name=\"Alarm\" Central=\"false\" Puid=\"7\" />\r\n"
    "  <GroupRange Id=\"P-0001-0_GR-4\" RangeStart=\"65280\" RangeEnd=\"65535\" Name=\"Alles\" Puid=\"8\">\r\n"
    "    <GroupAddress Id=\"P-0001-0_GA-4\" Address=\"65535\" Name=\"Alles aus &quot;sofort&quot;\" Puid=\"9\" />\r\n"
    "  </GroupRange>\r\n"
    "</GroupRange>\r\n";

// Each password is opened by its scheme; the ETS 6 one is what Python's
// hashlib.pbkdf2_hmac gives for the password in UTF-16LE with ETS 6's salt.
const std::string kPassword = "Pässwörd €";
// It serves twice: as the password with which 7z encrypts the AES fixtures, and as the value that
// Ets6ArchivePassword must derive from kPassword. Both uses have to change together with
// kPassword. Its 44 characters are the base64 form of 32 bytes.
const std::string kEts6ArchivePassword = "UOe439+2dS3xqIKvdz0NYaFIYL29jeWDBf/Gr4tyW00=";

// A refusal is recorded as a failure and an empty model is returned, so the calling test runs on.
// Callers must therefore check the number of addresses with an ASSERT, or use at(), before they
// index into the result.
GroupAddressFile Opened(const std::string& project, const std::optional<std::string>& password) {
    auto read = ReadProject(project, password);
    if (const auto* failure = std::get_if<ProjectFailure>(&read)) {
        ADD_FAILURE() << "refused: " << failure->what;
        return {};
    }
    return std::get<GroupAddressFile>(std::move(read));
}

// The counterpart of Opened. The failure returned for a project that was read is only a filler:
// its kind may equal the expected one, but ADD_FAILURE has already failed the test.
ProjectFailure Refused(const std::string& project, const std::optional<std::string>& password) {
    auto read = ReadProject(project, password);
    if (std::holds_alternative<GroupAddressFile>(read)) {
        ADD_FAILURE() << "read, though it should be refused";
        return {Kind::Damaged, ""};
    }
    return std::get<ProjectFailure>(std::move(read));
}

// The whole model of the kRanges project, with the address texts of its style.
void ExpectRangesProject(const GroupAddressFile& file, const std::vector<std::string>& texts) {
    EXPECT_EQ(file.projectName, "Villa Kunterbunt");
    // An ASSERT leaves only this function, not the test that calls it. It is needed because the
    // lines below index up to 3.
    ASSERT_EQ(file.addresses.size(), 4u);
    const std::vector<std::uint16_t> values = {257, 258, 63488, 65535};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(file.addresses[i].value, values[i]);
        EXPECT_EQ(file.addresses[i].address, texts[i]);
        // An address read from a project carries no line number.
        EXPECT_FALSE(file.addresses[i].line.has_value());
    }
    const GroupAddress& first = file.addresses[0];
    EXPECT_EQ(first.name, "Decke schalten");
    EXPECT_EQ(first.dpt, "DPST-1-1");
    EXPECT_EQ(first.description, "an/aus");
    // The first address has neither a Central nor an Unfiltered attribute: a missing flag reads as
    // false.
    EXPECT_FALSE(first.central);
    EXPECT_FALSE(first.unfiltered);
    // Range names run from the outermost range to the innermost.
    EXPECT_EQ(first.ranges, (std::vector<std::string>{"Licht", "Küche"}));
    EXPECT_EQ(file.addresses[1].dpt, "DPT-3");
    EXPECT_TRUE(file.addresses[1].central);
    EXPECT_TRUE(file.addresses[1].unfiltered);
    // A missing DatapointType gives no type at all rather than an empty text.
    EXPECT_EQ(file.addresses[2].dpt, std::nullopt);
    // This address stands directly in the outer range, so it has one range name, with &amp;
    // decoded.
    EXPECT_EQ(file.addresses[2].ranges, (std::vector<std::string>{"Zentral & Alarm"}));
    EXPECT_EQ(file.addresses[3].name, "Alles aus \"sofort\"");
    EXPECT_EQ(file.addresses[3].ranges, (std::vector<std::string>{"Zentral & Alarm", "Alles"}));

    ASSERT_EQ(file.ranges.size(), 2u);
    const GroupRange& licht = file.ranges[0];
    EXPECT_EQ(licht.name, "Licht");
    EXPECT_EQ(licht.start, 0);
    EXPECT_EQ(licht.end, 2047);
    // A range lists only the addresses directly inside it. Both addresses of this branch belong to
    // the inner range, so the outer list is empty.
    EXPECT_TRUE(licht.addresses.empty());
    ASSERT_EQ(licht.ranges.size(), 1u);
    EXPECT_EQ(licht.ranges[0].name, "Küche");
    EXPECT_EQ(licht.ranges[0].start, 256);
    EXPECT_EQ(licht.ranges[0].end, 511);
    // The numbers are indices into file.addresses, not address values: 0 and 1 stand for the
    // addresses 257 and 258.
    EXPECT_EQ(licht.ranges[0].addresses, (std::vector<std::size_t>{0, 1}));
    const GroupRange& zentral = file.ranges[1];
    EXPECT_EQ(zentral.start, 63488);
    EXPECT_EQ(zentral.end, 65535);
    // The outer range holds index 2 itself while its inner range holds index 3: addresses and
    // ranges can stand side by side in one range.
    EXPECT_EQ(zentral.addresses, (std::vector<std::size_t>{2}));
    ASSERT_EQ(zentral.ranges.size(), 1u);
    EXPECT_EQ(zentral.ranges[0].addresses, (std::vector<std::size_t>{3}));
}

// One row of the style tests: `style` goes into project.xml, `expected` and `texts` are what must
// come out. `name` becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct StyleCase {
    std::string name;
    std::string style;
    AddressStyle expected;
    std::vector<std::string> texts;
    std::string installationStyle = {};  // the Installation's own, which project.xml's overrides
};

class ProjectStyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(ProjectStyleTest, ReadsEveryAddressAndRangeInTheProjectsStyle) {
    const StyleCase& row = GetParam();
    std::string installation = InstallationXml(kRanges);
    // Adds a second, conflicting style to the Installation element. The search must succeed: with
    // the tag not found, replace would throw std::out_of_range.
    if (!row.installationStyle.empty()) {
        const std::string tag = "<Installation Name=\"\"";
        installation.replace(installation.find(tag), tag.size(),
                             tag + " GroupAddressStyle=\"" + row.installationStyle + "\"");
    }
    const GroupAddressFile file =
        Opened(PlainProject(ProjectInformationXml("Villa Kunterbunt", row.style), installation), std::nullopt);
    EXPECT_EQ(file.style, row.expected);
    ExpectRangesProject(file, row.texts);
}

// The same four values are written in each style. Three levels take 5, 3 and 8 bits: 257 is 0 *
// 2048 + 1 * 256 + 1, so 0/1/1, and 65535 is 31 * 2048 + 7 * 256 + 255, so 31/7/255. Two levels
// take 5 and 11 bits, which makes 65535 into 31/2047. Free shows the number itself. The last row
// gives the Installation TwoLevel and still expects three levels.
INSTANTIATE_TEST_SUITE_P(
    Styles, ProjectStyleTest,
    ::testing::Values(
        StyleCase{"ThreeLevel", "ThreeLevel", AddressStyle::ThreeLevel, {"0/1/1", "0/1/2", "31/0/0", "31/7/255"}},
        StyleCase{"TwoLevel", "TwoLevel", AddressStyle::TwoLevel, {"0/257", "0/258", "31/0", "31/2047"}},
        StyleCase{"Free", "Free", AddressStyle::Free, {"257", "258", "63488", "65535"}},
        StyleCase{"ProjectXmlOverTheInstallation",
                  "ThreeLevel",
                  AddressStyle::ThreeLevel,
                  {"0/1/1", "0/1/2", "31/0/0", "31/7/255"},
                  "TwoLevel"}),
    [](const auto& info) { return info.param.name; });

// Three things differ from the other projects at once: the member is called Project.xml, its
// namespace is another one, and ProjectInformation has no GroupAddressStyle. With no style there,
// the one on the Installation has to apply, so the address texts are those of TwoLevel.
TEST(ProjectLayoutTest, ReadsEts4WithProjectXmlCapitalisedAndTheStyleOnTheInstallation) {
    std::string installation = InstallationXml(kRanges);
    const std::string tag = "<Installation Name=\"\"";
    installation.replace(installation.find(tag), tag.size(), tag + " GroupAddressStyle=\"TwoLevel\"");
    const std::string information =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><KNX xmlns=\"http://knx.org/xml/project/11\">"
        "<Project Id=\"P-0001\"><ProjectInformation Name=\"Villa Kunterbunt\" /></Project></KNX>";
    const std::string project = testing::ZipOf(
        {{"knx_master.xml", "<KNX/>"}, {"P-0001/Project.xml", information}, {"P-0001/0.xml", installation}});
    const GroupAddressFile file = Opened(project, std::nullopt);
    EXPECT_EQ(file.style, AddressStyle::TwoLevel);
    ExpectRangesProject(file, {"0/257", "0/258", "31/0", "31/2047"});
}

// Central and Unfiltered are xs:boolean, which spells each value in two ways.
TEST(ProjectFlagTest, ReadsBothSpellingsOfEachFlagValue) {
    // The flags as written in the XML, and the values they must be read as.
    struct Row {
        std::string central;
        std::string unfiltered;
        bool isCentral;
        bool isUnfiltered;
    };
    // Across the rows both flags take all four spellings. The first four rows give the two flags
    // opposite values, so a reader that mixed them up would fail; the last sets both.
    const std::vector<Row> rows = {
        {"true", "false", true, false}, {"1", "0", true, false}, {"false", "true", false, true},
        {"0", "1", false, true},        {"1", "1", true, true},
    };
    std::string addresses;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Every row becomes one address, numbered from 1 because a repeated address would be
        // refused. The results come back in the same order, so index i still belongs to row i.
        addresses += "<GroupAddress Address=\"" + std::to_string(i + 1) + "\" Name=\"a\" Central=\"" + rows[i].central +
                     "\" Unfiltered=\"" + rows[i].unfiltered + "\" />\r\n";
    }
    const GroupAddressFile file =
        Opened(PlainProject(ProjectInformationXml("P", "Free"), InstallationXml(addresses)), std::nullopt);
    ASSERT_EQ(file.addresses.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(file.addresses[i].central, rows[i].isCentral) << rows[i].central;
        EXPECT_EQ(file.addresses[i].unfiltered, rows[i].isUnfiltered) << rows[i].unfiltered;
    }
}

// `archivePassword` is what the zip tool encrypts with. The reader is given kPassword in both
// rows: for the traditional scheme the two are equal, for AES the reader has to derive one from
// the other.
struct ProtectionCase {
    std::string name;
    Protection protection;
    std::string archivePassword;
};

class ProtectedProjectTest : public ::testing::TestWithParam<ProtectionCase> {
protected:
    // Runs the external zip or 7z, so the archive is made when the test runs and not when the
    // tests are registered.
    static std::string Project() {
        const ProtectionCase& row = GetParam();
        return ProtectedProject(ProjectInformationXml("Villa Kunterbunt", "ThreeLevel"), InstallationXml(kRanges),
                                row.protection, row.archivePassword);
    }
};

TEST_P(ProtectedProjectTest, OpensWithThePasswordAndRefusesWithoutOrWithAWrongOne) {
    const std::string project = Project();
    // The caller does not say which scheme was used. The same password has to open both kinds of
    // archive and give the same model.
    ExpectRangesProject(Opened(project, kPassword), {"0/1/1", "0/1/2", "31/0/0", "31/7/255"});

    const ProjectFailure none = Refused(project, std::nullopt);
    EXPECT_EQ(none.kind, Kind::NeedsPassword) << none.what;
    // The wrong passwords are near misses: one letter without its dots, an empty text, the first
    // letter in lower case, and the derived password with a character added. An empty password
    // counts as wrong, whereas no password at all gives NeedsPassword above.
    for (const std::string& wrong :
         std::vector<std::string>{"Passwörd €", "", "pässwörd €", kEts6ArchivePassword + "x"}) {
        const ProjectFailure failure = Refused(project, wrong);
        EXPECT_EQ(failure.kind, Kind::WrongPassword) << wrong << ": " << failure.what;
        // The message must not repeat the password. An empty text would be found in any message at
        // position 0, so for it a control character is looked for instead, which the message
        // should not hold.
        EXPECT_EQ(failure.what.find(wrong.empty() ? "\x01" : wrong), std::string::npos) << "the password is shown";
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, ProtectedProjectTest,
                         ::testing::Values(ProtectionCase{"Ets5Traditional", Protection::Traditional, kPassword},
                                           ProtectionCase{"Ets6Aes", Protection::Aes, kEts6ArchivePassword}),
                         [](const auto& info) { return info.param.name; });

// `project` is a function rather than a finished archive, so the large ones take up memory only
// while their own row runs.
struct RefusalCase {
    std::string name;
    std::function<std::string()> project;
    Kind kind;
    std::string what;  // a part of the message
};

// The short form for tests whose fault lies in the ranges alone: everything around `ranges` is
// sound, and addresses in messages appear with three levels.
std::string PlainRanges(const std::string& ranges) {
    return PlainProject(ProjectInformationXml("P", "ThreeLevel"), InstallationXml(ranges));
}

// `keep` must not exceed the size, since resize would then append zero bytes instead of cutting.
std::string Cut(std::string bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// XOR with a value other than 0 changes the byte whatever it was before, so the damage cannot
// cancel out. `at` must lie within the bytes.
std::string WithByteFlipped(std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    return bytes;
}

std::string Good() { return PlainRanges(kRanges); }

// 0.xml with one byte of its compressed data changed: 0.xml is the last
// member, its local header starts at the last "PK\3\4".
std::string DataDamaged() {
    const std::string good = Good();
    // A local header has 30 fixed bytes, and the name P-0001/0.xml adds 12, so data without extra
    // fields begins at 42. An offset of 80 falls into the compressed data and leaves both headers
    // and the name intact.
    return WithByteFlipped(good, good.rfind(std::string("PK\x03\x04", 4)) + 80);
}

// Opens `depth` ranges inside one another and closes them again, so the XML stays well-formed and
// only the depth is in question. The tests use 64, which must be read, and 65, which must be
// refused.
std::string NestedRanges(int depth) {
    std::string nested;
    for (int i = 0; i < depth; ++i) {
        nested += "<GroupRange Name=\"r\" RangeStart=\"0\" RangeEnd=\"1\">";
    }
    for (int i = 0; i < depth; ++i) {
        nested += "</GroupRange>";
    }
    return nested;
}

// The last member's size, as its local header and the central directory both
// declare it, set to `size`: a header that understates what the member
// inflates to.
std::string WithLastMemberDeclaring(std::string bytes, std::uint32_t size) {
    // Zip headers hold numbers with the lowest byte first: 1000 is 0x3E8 and is written as E8 03
    // 00 00.
    const auto put = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        }
    };
    // The uncompressed size lies 22 bytes into a local header and 24 bytes into a central
    // directory entry. Both are changed, so the two headers agree with each other and only
    // inflating the data shows the difference. The last entry of each kind belongs to the same
    // member, as the directory keeps the order of the members.
    put(bytes.rfind(std::string("PK\x03\x04", 4)) + 22);
    put(bytes.rfind(std::string("PK\x01\x02", 4)) + 24);
    return bytes;
}

// The last member's CRC with one bit changed, in its local header and in
// the central directory alike: only the data itself can tell.
std::string WithLastMemberCrcChanged(std::string bytes) {
    // The CRC lies at offset 14 of the local header and at 16 of the directory entry. The
    // compressed data stays as it was and inflates without an error, so the refusal has to come
    // from comparing the CRC of the result.
    const auto flip = [&](std::size_t at) { bytes[at] = static_cast<char>(bytes[at] ^ 0x01); };
    flip(bytes.rfind(std::string("PK\x03\x04", 4)) + 14);
    flip(bytes.rfind(std::string("PK\x01\x02", 4)) + 16);
    return bytes;
}

constexpr std::size_t kMiB = 1024 * 1024;

// project.xml and 0.xml inflate to 40 MiB each: either fits the bound of
// 64 MiB, both together do not.
std::string TwoMembersOf40MiB() {
    // XML allows blanks after the document element, so both texts remain well-formed and size is
    // the only possible reason for a refusal.
    const std::string blanks(40 * kMiB, ' ');
    return PlainProject(ProjectInformationXml("P", "ThreeLevel") + blanks, InstallationXml("") + blanks);
}

// The blanks follow the closing tag of 0.xml, so the text is sound XML of 80 MiB and only the
// bound on inflating can refuse it.
std::string Bomb() {
    return PlainProject(ProjectInformationXml("P", "ThreeLevel"),
                        InstallationXml("") + std::string(80 * 1024 * 1024, ' '));
}

// A complete address of value 1, which shows as 0/0/1 with three levels. Put in twice, it makes
// the duplicate that must be refused.
const std::string kAddress = "<GroupAddress Address=\"1\" Name=\"a\" />";

// Each project is made when its row runs.
std::vector<RefusalCase> RefusalCases() {
    // A row holds the test's name, the maker of the archive, the expected kind and a part of the
    // message. The rows go from a broken zip over archives that are no project to faults in the
    // XML and in its values, and end with the bounds on size. Limits are tested just past the edge
    // where possible: 65536 is the first number that no longer fits an address, and 65 ranges are
    // one more than may nest.
    return {
        {"CutInHalf", [] { return Cut(Good(), Good().size() / 2); }, Kind::Damaged, "damaged or incomplete"},
        {"LastBytesMissing", [] { return Cut(Good(), Good().size() - 10); }, Kind::Damaged, "damaged or incomplete"},
        {"DataDamaged", [] { return DataDamaged(); }, Kind::Damaged, "0.xml"},
        {"NoProjectInside",
         [] {
             // A sound zip that holds nothing of ETS: the fault is in the contents, so the message
             // must not speak of damage to the archive.
             return testing::ZipOf({{"readme.txt", "hello"}});
         },
         Kind::Damaged, "no ETS project"},
        {"ProductDatabase", [] { return testing::ProductDatabase(); }, Kind::Damaged,
         "an ETS product database (.knxprod), not read: export group addresses as CSV or XML from ETS"},
        // Programs beside it do not make a project without its 0.xml a product database.
        {"InstallationMissing",
         [] {
             // The archive has a project.xml, so the message has to name the member that is
             // missing.
             return testing::ZipOf({{"P-0001/project.xml", ProjectInformationXml("P", "ThreeLevel")},
                                    {"M-0083/M-0083_A-0001-01-0001.xml", "<KNX />"}});
         },
         Kind::Damaged, "no ETS project: P-0001/0.xml is missing"},
        {"OpcExport",
         [] {
             // Told apart from other zip files so that the user learns which export to use
             // instead.
             return testing::ZipOf({{"Villa.esf", testing::OpcExportText()}, {"Villa.phd", "1.1.1\tAktor\r\n"}});
         },
         Kind::Damaged, "an OPC export of ETS, not read: export group addresses as CSV or XML from ETS"},
        {"NotWellFormed", [] { return PlainRanges("<GroupRange RangeStart=\"0\" RangeEnd=\"1\">"); }, Kind::Damaged,
         "no well-formed XML"},
        {"XmlBomb",
         [] {
             // &a; stands for 10 characters, &b; for 5 times that and &c; for 6 times &b;, so the
             // name would grow to 300 characters only. That is far from any bound on size: the
             // project is refused for declaring a document type at all, not for what the entities
             // expand to.
             return PlainProject(
                 ProjectInformationXml("P", "ThreeLevel"),
                 "<?xml version=\"1.0\"?><!DOCTYPE KNX [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">"
                 "<!ENTITY c \"&b;&b;&b;&b;&b;&b;\">]><KNX><Project><Installations><Installation>"
                 "<GroupAddresses><GroupRanges><GroupRange Name=\"&c;\" RangeStart=\"0\" RangeEnd=\"9\"/>"
                 "</GroupRanges></GroupAddresses></Installation></Installations></Project></KNX>");
         },
         Kind::Damaged, "document type declaration"},
        {"AddressOutOfRange", [] { return PlainRanges("<GroupAddress Address=\"65536\" Name=\"zu weit\" />"); },
         Kind::Damaged, "\"65536\", which is no number from 0 to 65535"},
        {"AddressNoNumber", [] { return PlainRanges("<GroupAddress Address=\"1/2/3\" Name=\"a\" />"); }, Kind::Damaged,
         "no number"},
        {"AddressTwice", [] { return PlainRanges(kAddress + kAddress); }, Kind::Damaged, "0/0/1 is used twice"},
        {"FlagNeitherTrueNorFalse",
         [] { return PlainRanges("<GroupAddress Address=\"1\" Name=\"a\" Central=\"yes\" />"); }, Kind::Damaged,
         "Central \"yes\" is neither true nor false"},
        {"RangeBackwards", [] { return PlainRanges("<GroupRange Name=\"r\" RangeStart=\"9\" RangeEnd=\"8\" />"); },
         Kind::Damaged, "RangeStart and RangeEnd"},
        {"UnknownStyle", [] { return PlainProject(ProjectInformationXml("P", "FourLevel"), InstallationXml(kRanges)); },
         Kind::Damaged, "unknown GroupAddressStyle \"FourLevel\""},
        {"RangesNestedWithoutEnd", [] { return PlainRanges(NestedRanges(65)); }, Kind::Damaged, "nest deeper than 64"},
        // 80 MiB of blanks deflate to some 80 KiB: the bound for an archive
        // of that size is 64 MiB.
        {"ZipBomb", [] { return Bomb(); }, Kind::TooLarge, "0.xml inflates past 64 MiB"},
        // Inflated no further than its header says, whatever it would grow to.
        {"ZipBombBehindAHeaderThatUnderstatesIt", [] { return WithLastMemberDeclaring(Bomb(), 1000); }, Kind::Damaged,
         "0.xml is damaged (its size differs from its header)"},
        {"CrcOffByOneBitInBothHeaders", [] { return WithLastMemberCrcChanged(Good()); }, Kind::Damaged,
         "0.xml is damaged (CRC error)"},
        {"MembersTogetherPastTheBound", [] { return TwoMembersOf40MiB(); }, Kind::TooLarge,
         "0.xml inflates past 64 MiB"},
        {"MemberLargerThanItsHeaderSays", [] { return WithLastMemberDeclaring(Good(), 1000); }, Kind::Damaged,
         "0.xml is damaged (its size differs from its header)"},
    };
}

class ProjectRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ProjectRefusalTest, RefusesTheWholeProjectWithItsReason) {
    const RefusalCase& row = GetParam();
    // The archive is built here, and no password is given, as none of the rows is encrypted.
    const ProjectFailure failure = Refused(row.project(), std::nullopt);
    EXPECT_EQ(failure.kind, row.kind) << failure.what;
    EXPECT_NE(failure.what.find(row.what), std::string::npos) << failure.what;
    // The message has to fit on one line, whatever text from the project it quotes.
    EXPECT_EQ(failure.what.find('\n'), std::string::npos) << "one line";
}

INSTANTIATE_TEST_SUITE_P(Refusals, ProjectRefusalTest, ::testing::ValuesIn(RefusalCases()),
                         [](const auto& info) { return info.param.name; });

// 0.xml's XML as the project reader's own scanner must refuse it, each fault
// in a file that is otherwise sound.
struct XmlFaultCase {
    std::string name;
    // The whole text of the member and not just its ranges, so a row can also break the start or
    // the end of the document.
    std::string installation;  // 0.xml
    std::string what;          // a part of the message
};

// Cuts by length alone and does not check that `text` really ends with `end`. A row that passes
// another tail would be cut at a different place, so the tails given below must match
// InstallationXml to the character.
std::string WithoutEnd(std::string text, std::string_view end) {
    text.resize(text.size() - end.size());
    return text;
}

// `attributes` goes into the tag unescaped after a valid Address, so the fault named in the row is
// the only one in the file.
std::string OneAddressNamed(const std::string& attributes) {
    return InstallationXml("<GroupAddress Address=\"1\" " + attributes + " />");
}

std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}

std::vector<XmlFaultCase> XmlFaultCases() {
    const std::string sound = InstallationXml(kRanges);
    const std::string notWellFormed = "0.xml is no well-formed XML (";
    // The rows cover cuts, tags that do not match, text and elements outside the document element,
    // malformed attributes, references and NUL bytes. The references include values that XML has
    // no character for: 0, the surrogate D800, the control character 1 and 110000, one past the
    // end of Unicode. The rows with a NUL append it as a single char to a std::string, because a
    // literal passed as a C string would end there. The document type is set before the text from
    // <KNX on, which drops the first declaration and the byte order mark.
    return {
        {"CutBeforeTheLastEndTag", WithoutEnd(sound, "</KNX>"), "the text ends inside the element <KNX>"},
        {"CutInsideATag", WithoutEnd(sound, "Puid=\"9\" />\r\n  </GroupRange>\r\n</GroupRange>\r\n          "
                                            "</GroupRanges>\r\n        </GroupAddresses>\r\n      </Installation>"
                                            "\r\n    </Installations>\r\n  </Project>\r\n</KNX>"),
         "the text ends inside the tag <GroupAddress>"},
        {"EndTagOfAnotherElement",
         InstallationXml("<GroupRange Name=\"r\" RangeStart=\"0\" RangeEnd=\"9\"></GroupAddress>"),
         "the end tag </GroupAddress> where </GroupRange> was due"},
        {"EndTagThatClosesNothing", sound + "</KNX>", "the end tag </KNX> closes no element"},
        {"SecondDocumentElement", sound + "<KNX />", "a second document element"},
        {"TextAfterTheDocumentElement", sound + "\r\nx", "text outside the document element"},
        {"NoDocumentElement", "<?xml version=\"1.0\"?>\r\n", "no document element"},
        {"LessThanThatBeginsNoTag", InstallationXml("< GroupAddress Address=\"1\" />"), "a '<' that begins no tag"},
        {"ValueWithoutQuotes", OneAddressNamed("Name=a"), "the attribute Name without a quoted value"},
        {"AttributeWithoutEquals", OneAddressNamed("Name"), "the attribute Name without '='"},
        {"AttributesWithoutABlankBetween", InstallationXml("<GroupAddress Address=\"1\"Name=\"a\" />"),
         "a bad attribute in the tag <GroupAddress>"},
        {"AttributeTwice", OneAddressNamed("Name=\"a\" Name=\"b\""), "the attribute Name twice in a tag"},
        {"LessThanInAValue", OneAddressNamed("Name=\"a<b\""), "a '<' in the value of Name"},
        {"SlashWithoutGreaterThan", InstallationXml("<GroupAddress Address=\"1\" / >"),
         "a '/' in a tag without '>' after it"},
        {"BareAmpersand", OneAddressNamed("Name=\"Licht & Jalousie\""), "a reference in the value of Name"},
        {"EntityThatXmlDoesNotDeclare", OneAddressNamed("Name=\"a&nbsp;b\""), "a reference in the value of Name"},
        {"EntityInUpperCase", OneAddressNamed("Name=\"&AMP;\""), "a reference in the value of Name"},
        {"ReferenceWithoutSemicolon", OneAddressNamed("Name=\"&amp\""), "a reference in the value of Name"},
        {"CharacterReferenceToNul", OneAddressNamed("Name=\"&#0;\""), "a reference in the value of Name"},
        {"CharacterReferenceToASurrogate", OneAddressNamed("Name=\"&#xD800;\""), "a reference in the value of Name"},
        {"CharacterReferenceBeyondUnicode", OneAddressNamed("Name=\"&#x110000;\""), "a reference in the value of Name"},
        {"CharacterReferenceWithoutDigits", OneAddressNamed("Name=\"&#x;\""), "a reference in the value of Name"},
        {"CharacterReferenceWithAHexDigitInDecimal", OneAddressNamed("Name=\"&#6a;\""),
         "a reference in the value of Name"},
        {"CharacterReferenceWithAnUpperCaseX", OneAddressNamed("Name=\"&#X41;\""), "a reference in the value of Name"},
        {"ControlCharacterByReference", OneAddressNamed("Name=\"&#1;\""), "a reference in the value of Name"},
        {"NulInAValue", OneAddressNamed("Name=\"a"s + '\0' + "b\""), "a NUL byte"},
        {"NulInText", InstallationXml("\r\n"s + '\0'), "a NUL byte"},
        {"CommentWithoutEnd", InstallationXml("<!-- kein Ende"), "a comment without end"},
        // Six elements enclose the ranges: 251 more are the 257th.
        {"ElementsNestedWithoutEnd", InstallationXml(Repeated("<a>", 251) + Repeated("</a>", 251)),
         "elements nested deeper than 256"},
        {"CdataOutsideTheDocumentElement", "<![CDATA[x]]>" + sound, "CDATA outside the document element"},
        {"DocumentTypeWithoutEntities", "<?xml version=\"1.0\"?><!DOCTYPE KNX>" + sound.substr(sound.find("<KNX")),
         "document type declaration"},
    };
}

class XmlFaultTest : public ::testing::TestWithParam<XmlFaultCase> {};

TEST_P(XmlFaultTest, RefusesTheProjectAndNamesTheFault) {
    const XmlFaultCase& row = GetParam();
    const ProjectFailure failure =
        Refused(PlainProject(ProjectInformationXml("P", "ThreeLevel"), row.installation), std::nullopt);
    EXPECT_EQ(failure.kind, Kind::Damaged) << failure.what;
    EXPECT_NE(failure.what.find(row.what), std::string::npos) << failure.what;
    // A document type is refused with a reason of its own, without the prefix that the other
    // faults share. The comparison relies on `what` of that row being exactly this text.
    if (row.what != "document type declaration") {
        EXPECT_NE(failure.what.find("0.xml is no well-formed XML ("), std::string::npos) << failure.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Refusals, XmlFaultTest, ::testing::ValuesIn(XmlFaultCases()),
                         [](const auto& info) { return info.param.name; });

// The plain TEST belongs to the suite XmlFaultTest, while the rows above run as
// Refusals/XmlFaultTest, so the shared name does not mix the two fixtures. Here 0.xml is sound and
// the bare '&' stands in project.xml, so the message must name that member.
TEST(XmlFaultTest, ProjectXmlIsHeldToTheSameRules) {
    const ProjectFailure failure = Refused(
        PlainProject("<KNX><Project><ProjectInformation Name=\"a & b\" /></Project></KNX>", InstallationXml(kRanges)),
        std::nullopt);
    EXPECT_NE(failure.what.find("project.xml is no well-formed XML (a reference in the value of Name"),
              std::string::npos)
        << failure.what;
}

// What XML allows beside ETS's own way of writing: all of it is read.
TEST(XmlFaultTest, ReadsWhatXmlAllowsBesideWhatEtsWrites) {
    // Single quotes, comments, a processing instruction, blanks around '=' and before '>' and a
    // tab or line feed between attributes must all be accepted. Two addresses are there to be
    // passed over: the one with value 2 is inside CDATA and so is text, and the one with value 3
    // is inside an element that the reader does not know.
    const std::string installation =
        "<?xml version='1.0'?>\n<!-- ETS writes no comment -->\n<KNX>\n<?pi data?>"
        "<Project><Installations><Installation><GroupAddresses><GroupRanges >"
        "<GroupRange Name = 'a \"b\"' RangeStart='0' RangeEnd='65535'><![CDATA[<GroupAddress Address=\"2\"/>]]>"
        "<Other><GroupAddress Address=\"3\" Name=\"hidden\" /></Other>"
        "<GroupAddress\tAddress=\"1\"\nName=\"x\"/></GroupRange ></GroupRanges></GroupAddresses>"
        "</Installation></Installations></Project></KNX >\n<!-- after -->\n";
    const GroupAddressFile file =
        Opened(PlainProject(ProjectInformationXml("P", "Free"), installation), std::nullopt);
    // Only the address with value 1 may remain. A count of 2 or 3 would mean that CDATA was read
    // as markup or that the unknown element was searched.
    ASSERT_EQ(file.addresses.size(), 1u);
    EXPECT_EQ(file.addresses[0].value, 1);
    EXPECT_EQ(file.addresses[0].ranges, (std::vector<std::string>{"a \"b\""}));
}

TEST(XmlFaultTest, ElementsNestTwoHundredAndFiftySixDeep) {
    // The 6 elements around the ranges and these 250 make 256, the deepest nesting allowed. The
    // address after them shows that the depth goes down again at the end tags and that reading
    // continues.
    const std::string installation = InstallationXml(Repeated("<a>", 250) + Repeated("</a>", 250) + kAddress);
    EXPECT_EQ(Opened(PlainProject(ProjectInformationXml("P", "Free"), installation), std::nullopt).addresses.size(), 1u);
}

TEST(XmlFaultTest, RangesNestSixtyFourDeep) {
    const GroupAddressFile file = Opened(PlainRanges(NestedRanges(64)), std::nullopt);
    // at() throws when the project was refused and the model is empty, where plain indexing would
    // be undefined.
    const GroupRange* range = &file.ranges.at(0);
    int depth = 1;
    // Follows the first inner range down to the one without any. The count starts at 1 for the
    // outermost range, so 64 nested ranges give 64.
    for (; !range->ranges.empty(); range = &range->ranges[0]) ++depth;
    EXPECT_EQ(depth, 64);
}

// Attribute values as XML reads them: the five entities, character
// references in decimal and hex to characters of every UTF-8 length, and tab,
// CR and LF written as they are turned into spaces (CR LF into one), while
// the same written as references stay.
struct DecodingCase {
    // Placed between double quotes, so it must not hold one itself unless written as a reference.
    std::string raw;  // between double quotes
    std::string value;
};

TEST(XmlDecodingTest, ValuesAreReadAsXmlReadsThemByTheModelAndByTheListing) {
    // References are decoded once: &amp;lt; gives &lt; and not '<'. The numbers 228, 20AC and
    // 1F600 take 2, 3 and 4 bytes in UTF-8. In a\tb\nc\rd\r\ne four breaks become four blanks,
    // since CR LF counts as one. Leading zeros and hex digits of either case are allowed.
    const std::vector<DecodingCase> cases = {
        {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
        {"&amp;lt;", "&lt;"},
        {"&#65;&#x42;&#x4a;&#x4A;", "ABJJ"},
        {"&#228;&#x20AC;&#x1F600;", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"&#0000065;", "A"},
        {"a\tb\nc\rd\r\ne", "a b c d e"},
        {"a&#9;b&#10;c&#13;d", "a\tb\nc\rd"},
        {"'single'", "'single'"},
        {"", ""},
        {"Küche", "Küche"},
    };
    std::string ranges;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The same text is used for two attributes, so the decoding is checked for the description
        // as well as for the name.
        ranges += "<GroupAddress Address=\"" + std::to_string(i + 1) + "\" Name=\"" + cases[i].raw +
                  "\" Description=\"" + cases[i].raw + "\" />";
    }
    const std::string project = PlainRanges(ranges);
    const GroupAddressFile file = Opened(project, std::nullopt);
    ASSERT_EQ(file.addresses.size(), cases.size());
    // A minimal listener. It stores each name as a string of its own, because what the listing
    // hands over need not last beyond the call.
    struct Names final : ProjectListener {
        std::vector<std::string> names;
        bool Address(const ListedAddress& address) override {
            names.emplace_back(address.name);
            return true;
        }
    } listed;
    // ListProject returns a failure or nothing, so std::nullopt means that the listing succeeded.
    ASSERT_EQ(ListProject(project, std::nullopt, listed), std::nullopt);
    ASSERT_EQ(listed.names.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(file.addresses[i].name, cases[i].value) << cases[i].raw;
        EXPECT_EQ(file.addresses[i].description, cases[i].value) << cases[i].raw;
        EXPECT_EQ(listed.names[i], cases[i].value) << cases[i].raw;
    }
}

// Everything ListProject hands on, as the model keeps it.
struct Listed {
    AddressStyle style;
    GroupAddress address;
};

struct ListingRecorder final : ProjectListener {
    std::vector<Listed> listed;
    std::vector<std::string> notes;
    // The default is a count that no listing reaches, so the recorder takes everything unless a
    // test lowers it.
    std::size_t stopAfter = SIZE_MAX;
    bool Address(const ListedAddress& address) override {
        // The listed address is turned into the model's type, so that tests can compare it with an
        // entry of ReadProject by ==, all fields at once.
        const GroupAddress copy = ModelOf(address);
        listed.push_back({address.style, copy});
        // Returning false ends the listing. With stopAfter 2 the first call gives 1 < 2 and goes
        // on, the second gives 2 < 2 and stops, so exactly two addresses are recorded.
        return listed.size() < stopAfter;
    }
    void Note(std::string_view note) override { notes.emplace_back(note); }
};

TEST(ListProjectTest, HandsOnWhatTheModelHoldsInEveryStyle) {
    std::string ranges = kRanges;
    // Replacing 0 characters inserts: the last address gets a Security attribute before its Puid.
    // kRanges has none, so without this the field would be compared only while unset.
    ranges.replace(ranges.find("Puid=\"9\""), 0, "Security=\"On\" ");
    for (const auto& [style, expected] :
         std::vector<std::pair<std::string, AddressStyle>>{{"ThreeLevel", AddressStyle::ThreeLevel},
                                                           {"TwoLevel", AddressStyle::TwoLevel},
                                                           {"Free", AddressStyle::Free}}) {
        const std::string project =
            PlainProject(ProjectInformationXml("Villa Kunterbunt", style), InstallationXml(ranges));
        const GroupAddressFile file = Opened(project, std::nullopt);
        ListingRecorder recorder;
        ASSERT_EQ(ListProject(project, std::nullopt, recorder), std::nullopt);
        ASSERT_EQ(recorder.listed.size(), file.addresses.size());
        for (std::size_t i = 0; i < file.addresses.size(); ++i) {
            EXPECT_EQ(recorder.listed[i].style, expected);
            // Covers the address text too, which differs from style to style, so the listing has
            // to format it just as the model does.
            EXPECT_EQ(recorder.listed[i].address, file.addresses[i]) << style << " " << i;
        }
        // Checks the value itself: if both ways dropped the attribute, the comparison above would
        // still pass.
        EXPECT_EQ(recorder.listed.back().address.security, "On");
    }
}

// The listing and the model give the same objects, types and notes: one
// device runs a program of the project, one a program that it lacks.
TEST(ListProjectTest, HandsOnTheLinkedObjectsAndNotesThatTheModelHolds) {
    const std::string program = "M-0001_A-0001-10-ABCD";
    // The program has two objects, number 0 of type DPST-1-1 and number 1 of type DPST-9-1, and
    // one reference to each. Devices name the references, not the objects.
    const std::string objects =
        "<ComObject Id=\"" + program + "_O-0\" Number=\"0\" Text=\"Schalten\" ObjectSize=\"1 Bit\" "
        "CommunicationFlag=\"Enabled\" WriteFlag=\"Enabled\" DatapointType=\"DPST-1-1\" />"
        "<ComObject Id=\"" + program + "_O-1\" Number=\"1\" Text=\"Wert\" ObjectSize=\"2 Bytes\" "
        "DatapointType=\"DPST-9-1\" />"
        "<ComObjectRef Id=\"" + program + "_O-0_R-1\" RefId=\"" + program + "_O-0\" />"
        "<ComObjectRef Id=\"" + program + "_O-1_R-1\" RefId=\"" + program + "_O-1\" />";
    // An instance names its object by the short form O-0_R-1, which belongs to the program's
    // _O-0_R-1, and its links by GA-1, the end of the address's Id. The program is found through
    // the Hardware2Program Id, so Hardware.xml is needed to resolve it.
    const auto device = [](int address, const std::string& hardware, const std::string& instances) {
        return "<DeviceInstance Address=\"" + std::to_string(address) + "\" Hardware2ProgramRefId=\"" + hardware +
               "\"><ComObjectInstanceRefs>" + instances + "</ComObjectInstanceRefs></DeviceInstance>";
    };
    // Device 1.1.5 links its first object to GA-1 and GA-2 and its second to GA-2 and GA-3. Device
    // 1.1.6 links an object to GA-3 and gives the type itself, as its program is not in the
    // archive. Nothing links GA-4.
    const std::string topology =
        "<Area Address=\"1\"><Line Address=\"1\">" +
        device(5, "M-0001_H-1_HP-1", "<ComObjectInstanceRef RefId=\"O-0_R-1\" Links=\"GA-1 GA-2\" />"
                                     "<ComObjectInstanceRef RefId=\"O-1_R-1\" Links=\"GA-2 GA-3\" />") +
        device(6, "M-0001_H-1_HP-2", "<ComObjectInstanceRef RefId=\"O-4_R-1\" Links=\"GA-3\" "
                                     "DatapointType=\"DPST-9-4\" />") +
        "</Line></Area>";
    std::string addresses;
    for (int i = 1; i <= 4; ++i) {
        addresses += "<GroupAddress Id=\"P-0001-0_GA-" + std::to_string(i) + "\" Address=\"" + std::to_string(i) +
                     "\" Name=\"A\" />";
    }
    // Hardware.xml names two programs, but only the file of the first is added. The second is what
    // the note must report.
    const std::string project = PlainProject(
        ProjectInformationXml("Haus", "Free"),
        InstallationXml("<GroupRange RangeStart=\"0\" RangeEnd=\"99\" Name=\"R\">" + addresses + "</GroupRange>",
                        topology),
        {{"M-0001/Hardware.xml",
          testing::HardwareXml("M-0001", {{"M-0001_H-1_HP-1", program}, {"M-0001_H-1_HP-2", "M-0001_A-0002-10-0000"}})},
         {"M-0001/" + program + ".xml", testing::ApplicationProgramXml(program, objects)}});
    const GroupAddressFile file = Opened(project, std::nullopt);
    ListingRecorder recorder;
    ASSERT_EQ(ListProject(project, std::nullopt, recorder), std::nullopt);
    ASSERT_EQ(recorder.listed.size(), file.addresses.size());
    for (std::size_t i = 0; i < file.addresses.size(); ++i) {
        EXPECT_EQ(recorder.listed[i].address, file.addresses[i]) << i;
    }
    // Both ways must report the same notes in the same order.
    EXPECT_EQ(recorder.notes, file.notes);
    ASSERT_EQ(file.notes.size(), 1u);
    // One note, naming the program and the device that uses it by area, line and device. The
    // project is still read: a program that is not there costs detail, not the whole model.
    EXPECT_NE(file.notes[0].find("M-0001_A-0002-10-0000 of device 1.1.6"), std::string::npos) << file.notes[0];
    // One object, two that disagree, two of one main type, none.
    const std::vector<std::pair<std::size_t, std::optional<std::string>>> expected = {
        {1, "DPST-1-1"}, {2, std::nullopt}, {2, "DPT-9"}, {0, std::nullopt}};
    // The second address has DPST-1-1 and DPST-9-1, which share nothing, so it gets no type. The
    // third has DPST-9-1 and DPST-9-4, which agree in the main type 9, so it gets DPT-9. None of
    // the addresses has a DatapointType of its own, which is why TypeOf must give the linked type.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(file.addresses[i].objects.size(), expected[i].first) << i;
        EXPECT_EQ(file.addresses[i].linkedType, expected[i].second) << i;
        EXPECT_EQ(TypeOf(file.addresses[i]), expected[i].second) << i;
    }
}

TEST(ListProjectTest, HandsOnNothingOfAProjectRefusedAtItsLastAddress) {
    // Every `last` is wrong in another way: address 1 a second time, a flag that is no boolean, a
    // bad reference, and a range without start and end. The suffix s makes them std::string like
    // kAddress, as a braced list needs one type.
    for (const std::string& last : {kAddress, "<GroupAddress Address=\"2\" Central=\"yes\" />"s,
                                    "<GroupAddress Address=\"2\" Name=\"&\" />"s, "<GroupRange />"s}) {
        ListingRecorder recorder;
        const auto failure = ListProject(PlainRanges(kRanges + kAddress + last), std::nullopt, recorder);
        ASSERT_TRUE(failure.has_value()) << last;
        EXPECT_EQ(failure->kind, Kind::Damaged);
        // Five good addresses come before the fault. None of them may reach the listener, so the
        // whole project has to be checked before the first call to Address.
        EXPECT_TRUE(recorder.listed.empty()) << last;
    }
}

TEST(ListProjectTest, StopsWhenTheListenerSaysSoWithoutAFailure) {
    ListingRecorder recorder;
    recorder.stopAfter = 2;
    // Stopping is the listener's choice and no error, so the result is the same as for a complete
    // listing.
    EXPECT_EQ(ListProject(PlainRanges(kRanges), std::nullopt, recorder), std::nullopt);
    EXPECT_EQ(recorder.listed.size(), 2u);
}

TEST(ListProjectTest, ListsAProtectedProjectWithItsPasswordOnly) {
    const std::string project = ProtectedProject(ProjectInformationXml("Villa Kunterbunt", "ThreeLevel"),
                                                 InstallationXml(kRanges), Protection::Aes, kEts6ArchivePassword);
    ListingRecorder without;
    const auto failure = ListProject(project, std::nullopt, without);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, Kind::NeedsPassword);
    // The listener receives nothing from a project that could not be opened.
    EXPECT_TRUE(without.listed.empty());
    ListingRecorder with;
    EXPECT_EQ(ListProject(project, kPassword, with), std::nullopt);
    EXPECT_EQ(with.listed.size(), 4u);
}

// The bound grows with the archive, 64 times its size: an archive that holds
// a photo of 1 MiB, which does not deflate, may inflate to some 68 MiB.
TEST(ProjectRefusalTest, TheBoundIs64TimesTheArchive) {
    std::string photo(kMiB, '\0');
    // The fixed seed gives the same bytes in every run, so the size of the archive, from which the
    // bound follows, hardly varies.
    std::mt19937 random(7);
    for (char& byte : photo) byte = static_cast<char>(random());
    // The photo sets the size of the archive at a little over 1 MiB, and the blanks after the
    // document element set what 0.xml inflates to. Blanks deflate to about a thousandth, so they
    // add little to the archive and raise the bound only slightly.
    const auto projectWithBlanks = [&photo](std::size_t blanks) {
        return testing::ZipOf({{"knx_master.xml", "<KNX/>"},
                               {"P-0001/Baggages/photo.jpg", photo},
                               {"P-0001/project.xml", ProjectInformationXml("P", "ThreeLevel")},
                               {"P-0001/0.xml", InstallationXml(kAddress) + std::string(blanks, ' ')}});
    };
    // 66 MiB lie above the floor of 64 MiB, so the project is read only if the bound really grows
    // with the archive.
    const std::string within = projectWithBlanks(66 * kMiB);
    // Past 32 times the archive and the floor of 64 MiB, within 64 times.
    ASSERT_GT(64 * within.size(), 66 * kMiB + 4096);
    EXPECT_EQ(Opened(within, std::nullopt).addresses.size(), 1u);

    // The two checks that follow pin 64 times the archive between 68 and 69 MiB, which is why the
    // message can be expected to say 68. The 72 MiB of blanks are beyond that. Should another zlib
    // pack differently, these checks fail first and show the cause.
    const std::string beyond = projectWithBlanks(72 * kMiB);
    ASSERT_GE(64 * beyond.size(), 68 * kMiB);
    ASSERT_LT(64 * beyond.size(), 69 * kMiB);
    const ProjectFailure failure = Refused(beyond, std::nullopt);
    EXPECT_EQ(failure.kind, Kind::TooLarge) << failure.what;
    EXPECT_NE(failure.what.find("0.xml inflates past 68 MiB"), std::string::npos) << failure.what;
}

// The blanks shrink before they are encrypted, so the inner archive is small and the floor of 64
// MiB applies. The right password is given, so the refusal can only come from the size.
TEST(ProjectRefusalTest, ABombInsideAProtectedProjectIsBoundedToo) {
    const std::string project = ProtectedProject(ProjectInformationXml("P", "ThreeLevel"),
                                                 InstallationXml("") + std::string(80 * 1024 * 1024, ' '),
                                                 Protection::Aes, kEts6ArchivePassword);
    const ProjectFailure failure = Refused(project, kPassword);
    EXPECT_EQ(failure.kind, Kind::TooLarge) << failure.what;
}

// WinZip AES authenticates a member with a code after its data: a change
// there is refused even with the right password.
TEST(ProtectedProjectTest, RefusesAnAesMemberWhoseAuthenticationCodeDoesNotMatch) {
    std::string inner = testing::ProtectedInnerArchive(ProjectInformationXml("Villa Kunterbunt", "ThreeLevel"),
                                                       InstallationXml(kRanges), Protection::Aes, kEts6ArchivePassword);
    // 0.xml is the last member: its code is the last byte before the central directory.
    const std::size_t directory = inner.find(std::string("PK\x01\x02", 4));
    // One bit in the code is enough. The encrypted data stays as it was, so only the
    // authentication can notice the change.
    inner[directory - 1] = static_cast<char>(inner[directory - 1] ^ 0x01);
    const ProjectFailure failure = Refused(testing::ProjectAround(inner), kPassword);
    // libzip reports a failed code as it reports a wrong key.
    EXPECT_EQ(failure.kind, Kind::WrongPassword) << failure.what;
}

// 7-Zip writes WinZip AES members of the second kind, without CRC; stored
// ones are beyond Debian 12's libzip, and are refused with that reason rather
// than as a wrong password.
TEST(ProtectedProjectTest, SaysWhyItCannotReadAStoredAesMemberWithoutCrc) {
    const std::string project = ProtectedProject(ProjectInformationXml("Villa Kunterbunt", "ThreeLevel"),
                                                 InstallationXml(kRanges), Protection::AesStored, kEts6ArchivePassword);
    const ProjectFailure failure = Refused(project, kPassword);
    // The password is right and the user could do nothing by entering another, so the kind must
    // not be WrongPassword.
    EXPECT_EQ(failure.kind, Kind::Damaged) << failure.what;
    EXPECT_NE(failure.what.find("stored WinZip AES member without CRC (AE-2)"), std::string::npos) << failure.what;
}

TEST(Ets6ArchivePasswordTest, MatchesPythonsPbkdf2OverUtf16) {
    // Python: base64.b64encode(hashlib.pbkdf2_hmac("sha256", p.encode("utf-16-le"),
    //         b"21.project.ets.knx.org", 65536, 32))
    const std::vector<std::pair<std::string, std::string>> known = {
        {"test", "2+IIP7ErCPPKxFjJXc59GFx2+w/1VTLHjJ2duc04CYQ="},
        {kPassword, kEts6ArchivePassword},
        {"", "a/wV5L61/gTOfxSn9IoDBw4EDcvJCKjUFlzyMXurLmg="},
        {"a\xF0\x9F\x98\x80"
         "b",
         "03lARD5JcLmevYDIySRdc6FhqCEgfUAS+qEfVoxYYvw="},  // a surrogate pair
    };
    // The expected values come from another implementation, so a mistake in the derivation cannot
    // confirm itself. The empty password has a derived value too. The row with U+1F600 needs two
    // UTF-16 units, D83D and DE00, which a conversion of one unit for each character would get
    // wrong; its literal is split because b is a hex digit.
    for (const auto& [password, derived] : known) {
        SecretText written(kEts6ArchivePasswordLength);
        EXPECT_TRUE(Ets6ArchivePassword(password, written)) << password;
        EXPECT_EQ(written.view(), derived) << password;
    }
    SecretText written(kEts6ArchivePasswordLength);
    // \xC3 opens a two-byte UTF-8 sequence that is never finished, so there is no UTF-16 form to
    // derive from. The call reports false and must leave the output empty rather than partly
    // filled.
    EXPECT_FALSE(Ets6ArchivePassword("\xC3", written));
    EXPECT_EQ(written.view(), "");
}

TEST(LooksLikeZipTest, TellsAZipFromOtherFiles) {
    EXPECT_TRUE(LooksLikeZip(PlainRanges(kRanges)));
    // An archive without members consists of the end record alone: 4 bytes of signature and 18 of
    // zeros make its full 22 bytes.
    EXPECT_TRUE(LooksLikeZip(std::string("PK\x05\x06", 4) + std::string(18, '\0')));  // an empty archive
    // The others are an empty text, one too short for a signature, XML, a tab-separated table, and
    // PK followed by a signature that begins no archive of the accepted kinds. The two letters PK
    // alone do not suffice.
    for (const std::string& other : std::vector<std::string>{
             "", "PK", "<?xml version=\"1.0\"?>", "\"Group name\"\t\"Address\"", std::string("PK\x07\x08", 4)}) {
        EXPECT_FALSE(LooksLikeZip(other)) << other;
    }
}

}  // namespace
}  // namespace trelo::ets
