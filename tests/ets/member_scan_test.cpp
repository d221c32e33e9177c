// Members of real project archives read a piece at a time: what the sink is
// handed and every refusal are held to reading the member whole and scanning
// it with ScanXml, on members many pieces long, plain and encrypted.
#include "ets/member_scan.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "ets/xml_scanner.h"
#include "ets/zip_archive.h"
#include "tests/ets/element_recorder.h"
#include "tests/ets/project_fixtures.h"

namespace trelo::ets {
namespace {

using testing::Recorder;

// 256 MiB, or 268,435,456 bytes: far above the members built here, so the budget only refuses a
// member where a test passes a smaller bound of its own.
constexpr std::uint64_t kBound = std::uint64_t{256} << 20;
const std::string kProgramName = "M-0083/M-0083_A-0001-10-ABCD.xml";
// Some 1.3 MB: ten pieces and more.
const int kObjects = 2000;

// Gives the position of the first member with that name. A missing name is recorded as a failure
// without ending the test, and the 0 returned then lets the caller go on with the first member.
std::size_t IndexOf(const ZipArchive& archive, std::string_view name) {
    for (std::size_t i = 0; i < archive.MemberCount(); ++i) {
        if (archive.NameAt(i) == name) return i;
    }
    ADD_FAILURE() << name << " is not in the archive";
    return 0;
}

// Throws instead of asserting, because the fatal ASSERT macros only work in functions that return
// void.
ZipArchive Opened(const std::string& bytes) {
    auto opened = ZipArchive::Open(bytes);
    if (auto* failure = std::get_if<ZipFailure>(&opened)) {
        throw std::runtime_error("the archive does not open: " + failure->what);
    }
    return std::move(std::get<ZipArchive>(opened));
}

struct Scanned {
    std::string log;
    std::optional<MemberScanFailure> failure;
    // Bytes taken from the budget by the scan: the bound less what remained of it.
    std::uint64_t charged = 0;
};

// Each call opens the archive again with a new budget and a new recorder, so scans in one test do
// not affect each other. A stopAfter of 0 lets the recorder take the whole member.
Scanned ScanOf(const std::string& archiveBytes, std::string_view member, const std::optional<std::string>& password,
               std::uint64_t bound = kBound, std::size_t stopAfter = 0) {
    const ZipArchive archive = Opened(archiveBytes);
    InflationBudget budget{bound, bound};
    Recorder recorder(stopAfter);
    // The scan must be done before the return below, which reads both the log and the remaining
    // budget that it leaves behind.
    auto failure = ScanMember(archive, IndexOf(archive, member), password, budget, recorder);
    return {recorder.Log(), std::move(failure), bound - budget.remaining};
}

// The reference log for sound XML. Texts with a fault are given to ScanXml by the tests
// themselves, since they need the fault as well as the log.
std::string Whole(std::string_view text) {
    Recorder recorder;
    EXPECT_FALSE(ScanXml(text, recorder));
    return recorder.Log();
}

std::string ProjectWithProgram(const std::string& program) {
    return testing::ZipOf({{"knx_master.xml", "<KNX />"},
                           {"M-0083/Hardware.xml", testing::ManufacturerXml()},
                           {kProgramName, program},
                           {"P-0001/project.xml", testing::ProjectInformationXml("P", "ThreeLevel")},
                           {"P-0001/0.xml", testing::InstallationXml("")}});
}

TEST(MemberScanTest, HandsOnEveryElementOfAProgramManyPiecesLong) {
    const std::string program = testing::ApplicationProgramXml(kObjects);
    // Guards the premise of the test: a program that shrank below 1 MiB could fit in few pieces
    // and would no longer test how they are joined.
    ASSERT_GT(program.size(), std::size_t{1} << 20);
    const Scanned scanned = ScanOf(ProjectWithProgram(program), kProgramName, std::nullopt);
    ASSERT_FALSE(scanned.failure) << (scanned.failure->zip ? scanned.failure->zip->what : scanned.failure->xml->what);
    EXPECT_EQ(scanned.log, Whole(program));
    // The charge is the size after inflating, to the byte, and not the compressed size.
    EXPECT_EQ(scanned.charged, program.size());
}

struct ProtectionCase {
    std::string name;
    testing::Protection protection;
    std::string password;  // as the archive is encrypted with: for ETS 6 the derived one
};

class ProtectedMemberScanTest : public ::testing::TestWithParam<ProtectionCase> {};

// The inner archive of a protected project, with a 0.xml many pieces long.
TEST_P(ProtectedMemberScanTest, ReadsAnEncryptedMemberWithItsPasswordOnly) {
    const std::string& password = GetParam().password;
    const std::string installation = testing::ApplicationProgramXml(kObjects);
    // The same string encrypts the archive and opens it below, so deriving the ETS 6 password is
    // not part of this test.
    const std::string inner = testing::ProtectedInnerArchive(testing::ProjectInformationXml("P", "ThreeLevel"),
                                                             installation, GetParam().protection, password);
    const Scanned scanned = ScanOf(inner, "0.xml", password);
    ASSERT_FALSE(scanned.failure);
    EXPECT_EQ(scanned.log, Whole(installation));
    EXPECT_EQ(scanned.charged, installation.size());

    const Scanned wrong = ScanOf(inner, "0.xml", password + "x");
    ASSERT_TRUE(wrong.failure && wrong.failure->zip);
    EXPECT_EQ(wrong.failure->zip->problem, ZipProblem::WrongPassword) << wrong.failure->zip->what;
    // No password at all is told apart from a wrong one, so a caller can know whether to ask for
    // one or to ask again.
    const Scanned none = ScanOf(inner, "0.xml", std::nullopt);
    ASSERT_TRUE(none.failure && none.failure->zip);
    EXPECT_EQ(none.failure->zip->problem, ZipProblem::NeedsPassword) << none.failure->zip->what;
}

INSTANTIATE_TEST_SUITE_P(Schemes, ProtectedMemberScanTest,
                         ::testing::Values(ProtectionCase{"Traditional", testing::Protection::Traditional, "Pässwörd €"},
                                           ProtectionCase{"Aes", testing::Protection::Aes,
                                                          "UOe439+2dS3xqIKvdz0NYaFIYL29jeWDBf/Gr4tyW00="}),
                         [](const auto& info) { return info.param.name; });

// A fault far into the member stands where ScanXml finds it in the whole
// text; a sink that stops is stopped at the same element.
TEST(MemberScanTest, RefusesAtTheOffsetOfTheWholeText) {
    std::string program = testing::ApplicationProgramXml(kObjects);
    // The space at the end of the pattern keeps it from matching the enclosing <ComObjectRefs>.
    // Inserting where a tag starts leaves everything before the fault sound, so both scans reach
    // it with the same elements handed on.
    const std::size_t at = program.find("<ComObjectRef ", program.size() / 2);
    // An entity that XML does not predefine, a document type declaration amid the content, and an
    // end tag out of place.
    for (const std::string fault : {"<ComObjectRef Text=\"&nbsp;\" />", "<!DOCTYPE x>", "</Static>"}) {
        std::string broken = program;
        broken.insert(at, fault);
        Recorder whole;
        const auto expected = ScanXml(broken, whole);
        ASSERT_TRUE(expected) << fault;
        const Scanned scanned = ScanOf(ProjectWithProgram(broken), kProgramName, std::nullopt);
        ASSERT_TRUE(scanned.failure && scanned.failure->xml) << fault;
        EXPECT_EQ(scanned.failure->xml->kind, expected->kind) << fault;
        EXPECT_EQ(scanned.failure->xml->what, expected->what) << fault;
        EXPECT_EQ(scanned.failure->xml->offset, expected->offset) << fault;
        // Keeps the fault several pieces into the member, where an offset counted from the start
        // of a piece would differ from one counted from the start of the text.
        EXPECT_GT(scanned.failure->xml->offset, std::size_t{500000}) << fault;
        EXPECT_EQ(scanned.log, whole.Log()) << fault;
    }

    // 3 * 2000 = 6000, so the sink stops well into the scan and not at its first elements.
    const std::size_t stopAfter = 3 * kObjects;
    Recorder whole(stopAfter);
    ASSERT_TRUE(ScanXml(program, whole));
    const Scanned stopped = ScanOf(ProjectWithProgram(program), kProgramName, std::nullopt, kBound, stopAfter);
    ASSERT_TRUE(stopped.failure && stopped.failure->xml);
    EXPECT_EQ(stopped.failure->xml->kind, XmlFault::Kind::StoppedBySink);
    EXPECT_EQ(stopped.log, whole.Log());
}

// A member damaged halfway is refused whole, though its first pieces were
// sound XML and handed on, as is one beyond the budget, before any piece.
TEST(MemberScanTest, RefusesADamagedMemberAndOneBeyondTheBudget) {
    const std::string program = testing::ApplicationProgramXml(kObjects);
    std::string project = ProjectWithProgram(program);
    // The name first occurs in the member's local file header, after 30 fixed bytes; the central
    // directory repeats it only behind the data. The signature check below confirms the position.
    const std::size_t header = project.find(kProgramName) - 30;
    ASSERT_EQ(project.compare(header, 4, std::string("PK\x03\x04", 4)), 0);
    // Little-endian at offset 18, of which the three low bytes are read: 34 12 01 gives 0x011234,
    // or 70,196. That suffices below 16 MiB. The casts keep bytes from 0x80 up from turning
    // negative.
    const std::size_t compressedSize = static_cast<unsigned char>(project[header + 18]) |
                                       static_cast<unsigned char>(project[header + 19]) << 8 |
                                       static_cast<unsigned char>(project[header + 20]) << 16;
    // The data follows the fixed header, the name and the extra field. Only the low byte of the
    // extra field's length is read, so it must be shorter than 256 bytes.
    const std::size_t data = header + 30 + kProgramName.size() + static_cast<unsigned char>(project[header + 28]);
    // One fault halfway and one in the last byte but one, where nearly all of the member has been
    // read before the damage can show.
    for (const std::size_t at : {data + compressedSize / 2, data + compressedSize - 2}) {
        std::string damaged = project;
        // XOR with a value other than zero changes the byte whatever it was.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x55);
        const Scanned scanned = ScanOf(damaged, kProgramName, std::nullopt);
        ASSERT_TRUE(scanned.failure) << at - data;
        ASSERT_TRUE(scanned.failure->zip) << scanned.failure->xml->what;
        EXPECT_EQ(scanned.failure->zip->problem, ZipProblem::Damaged) << scanned.failure->zip->what;
        // A refused member costs nothing, even though pieces of it were already inflated.
        EXPECT_EQ(scanned.charged, 0u);
    }

    const Scanned beyond = ScanOf(project, kProgramName, std::nullopt, program.size() - 1);
    ASSERT_TRUE(beyond.failure && beyond.failure->zip);
    EXPECT_EQ(beyond.failure->zip->problem, ZipProblem::TooLarge) << beyond.failure->zip->what;
    EXPECT_TRUE(beyond.log.empty());
    // The bound is inclusive: a member of exactly that size passes, and one byte less refused it
    // above.
    const Scanned within = ScanOf(project, kProgramName, std::nullopt, program.size());
    EXPECT_FALSE(within.failure);
}

// A member stored without deflating is read in pieces too, with its size held
// to the budget; a stored WinZip AES member without CRC is refused with the
// reason, as by reading it whole.
TEST(MemberScanTest, ReadsAStoredMemberAndSaysWhyNotAStoredAesOneWithoutCrc) {
    const std::string program = testing::ApplicationProgramXml(kObjects);
    const std::string path = testing::MakeScratchDirectory() + "/stored.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so program
    // must live until then.
    zip_source_t* source = zip_source_buffer(archive, program.data(), program.size(), 0);
    const zip_int64_t index = zip_file_add(archive, kProgramName.c_str(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0);
    ASSERT_EQ(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
    const std::string stored = testing::ReadWholeFile(path);
    // The tag can be read in the raw bytes of the archive only if the member was not compressed.
    ASSERT_NE(stored.find("<ComObjectRefs>"), std::string::npos) << "the member is not stored";

    const Scanned scanned = ScanOf(stored, kProgramName, std::nullopt);
    ASSERT_FALSE(scanned.failure);
    EXPECT_EQ(scanned.log, Whole(program));
    EXPECT_EQ(scanned.charged, program.size());
    const Scanned beyond = ScanOf(stored, kProgramName, std::nullopt, program.size() - 1);
    ASSERT_TRUE(beyond.failure && beyond.failure->zip);
    EXPECT_EQ(beyond.failure->zip->problem, ZipProblem::TooLarge) << beyond.failure->zip->what;

    const std::string password = "UOe439+2dS3xqIKvdz0NYaFIYL29jeWDBf/Gr4tyW00=";
    const std::string inner = testing::ProtectedInnerArchive(testing::ProjectInformationXml("P", "ThreeLevel"),
                                                             program, testing::Protection::AesStored, password);
    // The password is the right one, so the refusal comes from the way the member is stored.
    const Scanned aes = ScanOf(inner, "0.xml", password);
    ASSERT_TRUE(aes.failure && aes.failure->zip);
    EXPECT_EQ(aes.failure->zip->problem, ZipProblem::Damaged) << aes.failure->zip->what;
    // Damaged alone would not tell this case from corrupt data, so the wording of the reason is
    // checked too.
    EXPECT_NE(aes.failure->zip->what.find("stored WinZip AES member without CRC (AE-2)"), std::string::npos)
        << aes.failure->zip->what;
}

}  // namespace
}  // namespace trelo::ets
