/*
 * Builds the byte strings that the project tests feed to the reader: XML texts are joined from
 * literals and the caller's fragments, then packed into zip archives. Plain archives go through
 * ZipOf, which lets libzip write a file in a scratch directory and reads it back. Protected ones
 * take two steps, since ProtectedInnerArchive has a shell command encrypt the inner zip and
 * ProjectAround then puts it in an outer, unencrypted one. Fragments enter the XML unescaped, so a
 * test can pass faulty markup on purpose. Errors of files, libzip or commands surface as
 * std::runtime_error.
 */
#include "tests/ets/project_fixtures.h"

#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace trelo::testing {

namespace {

// Shared by the XML builders below. A test that needs another namespace writes its text itself, as
// the one for ETS 4 does.
constexpr const char* kNamespace = "http://knx.org/xml/project/21";

// The command goes through the shell, so whatever the caller inserts must have passed Quoted. Any
// status but 0 throws, and that includes the -1 for a shell that could not be started, so a
// missing zip or 7z ends the test here rather than at the read of an archive that does not exist.
void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

// Inside single quotes a POSIX shell leaves every character as it is except the single quote
// itself. That one closes the quotes, adds an escaped quote and opens them again: a'b becomes
// 'a'\''b'. Passwords with blanks, '$' or non-ASCII letters therefore reach the tool unchanged.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream bytes;
    // For an empty file this insertion sets the stream's failbit, but str() still gives the empty
    // string, so an empty file is no error.
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // The flush brings a write error, such as a full disk, to light here; the destructor would
    // close the file and drop the error.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

// The process id keeps test processes that run side by side apart, and the counter keeps calls
// within one process apart: the first two calls of process 812 give trelo-ets-812-0 and
// trelo-ets-812-1. The counter is not synchronised, so calls must come from one thread at a time.
std::string MakeScratchDirectory() {
    static int counter = 0;
    const char* base = std::getenv("TMPDIR");
    const std::filesystem::path path = std::filesystem::path(base != nullptr ? base : "/tmp") /
                                       ("trelo-ets-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids come round again, so a directory of this name may be left from an earlier run;
    // its files must not mix with the new ones.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
}

std::string ZipOf(const ZipEntries& entries) {
    const std::string path = MakeScratchDirectory() + "/archive.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::runtime_error("libzip cannot create " + path);
    }
    for (const auto& [name, bytes] : entries) {
        // The 0 leaves ownership of the bytes with `entries`. libzip reads them only in zip_close,
        // so they must stay unchanged until then; the reference in the loop ensures that no
        // temporary copy is handed over.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        // A successful zip_file_add takes over the source, a failed one leaves it to be freed
        // here. Without an overwrite flag libzip refuses a second entry of the same name, so a
        // duplicate in `entries` throws.
        if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("libzip cannot add " + name);
        }
    }
    // The compression and writing happen here. When zip_close fails the archive stays open, hence
    // the discard before the exception.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("libzip cannot write " + path);
    }
    return ReadWholeFile(path);
}

// `name` and `style` go into attribute values as they are: special characters must come escaped,
// and a style that the reader does not know can be passed to provoke a refusal.
std::string ProjectInformationXml(const std::string& name, const std::string& style) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KNX xmlns=\"") + kNamespace +
           "\" CreatedBy=\"ETS6\" ToolVersion=\"6.2.7302.0\">\r\n  <Project Id=\"P-0001\">\r\n"
           "    <ProjectInformation Name=\"" +
           name + "\" GroupAddressStyle=\"" + style + "\" ProjectTracingLevel=\"None\" />\r\n  </Project>\r\n</KNX>";
}

std::string InstallationXml(const std::string& groupRanges) { return InstallationXml(groupRanges, ""); }

std::string InstallationXml(const std::string& groupRanges, const std::string& topology) {
    // The text begins with a UTF-8 byte order mark and ends with </KNX> without a line end; tests
    // that cut off the tail or append to it count on that ending. Tests also search for the start
    // of the Installation tag to add an attribute, so its spelling has to stay. An empty topology
    // gives the element <Topology />.
    return std::string("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KNX xmlns=\"") + kNamespace +
           "\" CreatedBy=\"ETS6\" ToolVersion=\"6.2.7302.0\">\r\n  <Project Id=\"P-0001\">\r\n"
           "    <Installations>\r\n      <Installation Name=\"\" BCUKey=\"4294967295\">\r\n"
           "        " + (topology.empty() ? std::string("<Topology />") : "<Topology>" + topology + "</Topology>") +
           "\r\n        <GroupAddresses>\r\n          <GroupRanges>\r\n" +
           groupRanges +
           "          </GroupRanges>\r\n        </GroupAddresses>\r\n      </Installation>\r\n"
           "    </Installations>\r\n  </Project>\r\n</KNX>";
}

namespace {

std::string MasterXml() {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KNX xmlns=\"") + kNamespace +
           "\"><MasterData /></KNX>";
}

}  // namespace

std::string ManufacturerXml() {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KNX xmlns=\"") + kNamespace +
           "\"><ManufacturerData><Manufacturer RefId=\"M-0083\"><Hardware /></Manufacturer></ManufacturerData></KNX>";
}

// The tables are tied together by ids built from `id` and the running number: for 3, the parameter
// _P-3 has the reference _P-3_R-3, and the object _O-3 has _O-3_R-3. The Dynamic part refers to
// _P-1_R-1, so `objects` should be at least 1 for that reference to have a target.
std::string ApplicationProgramXml(int objects) {
    const std::string id = "M-0083_A-0001-10-ABCD";
    std::string xml = std::string("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KNX xmlns=\"") +
                      kNamespace +
                      "\">\r\n<ManufacturerData>\r\n<Manufacturer RefId=\"M-0083\">\r\n<ApplicationPrograms>\r\n"
                      "<ApplicationProgram Id=\"" +
                      id + "\" ApplicationNumber=\"1\" ApplicationVersion=\"16\" Name=\"Schalt&amp;Dimm\">\r\n"
                           "<Static>\r\n<Code><RelativeSegment Id=\"" +
                      id + "_RS-04-00000\" Name=\"Parameters\" Offset=\"0\" Size=\"4096\" LoadStateMachine=\"4\">"
                           "<Data>AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA</Data></RelativeSegment></Code>\r\n"
                           "<Parameters>\r\n";
    for (int i = 1; i <= objects; ++i) {
        const std::string n = std::to_string(i);
        xml += "<Parameter Id=\"" + id + "_P-" + n + "\" Name=\"p" + n + "\" ParameterType=\"" + id +
               "_PT-Enable\" Text=\"Kanal " + n + " aktiv\" Value=\"1\"><Memory CodeSegment=\"" + id +
               "_RS-04-00000\" Offset=\"" + n + "\" BitOffset=\"0\" /></Parameter>\r\n";
    }
    xml += "</Parameters>\r\n<ParameterRefs>\r\n";
    for (int i = 1; i <= objects; ++i) {
        const std::string n = std::to_string(i);
        xml += "<ParameterRef Id=\"" + id + "_P-" + n + "_R-" + n + "\" RefId=\"" + id + "_P-" + n + "\" />\r\n";
    }
    xml += "</ParameterRefs>\r\n<ComObjectTable>\r\n";
    for (int i = 1; i <= objects; ++i) {
        const std::string n = std::to_string(i);
        // The literal is split before Ein because E is a hex digit and would otherwise be taken
        // into the escape \x9E. Double braces are plain characters here, as no format function is
        // involved.
        xml += "<ComObject Id=\"" + id + "_O-" + n + "\" Name=\"Obj" + n + "\" Text=\"Ausgang " + n +
               " &lt;{{0}}&gt;\" Number=\"" + n + "\" FunctionText=\"Schalten \xE2\x80\x9E" "Ein/Aus\xE2\x80\x9C\" "
               "ObjectSize=\"1 Bit\" ReadFlag=\"Disabled\" WriteFlag=\"Enabled\" CommunicationFlag=\"Enabled\" "
               "TransmitFlag=\"Enabled\" UpdateFlag=\"Disabled\" ReadOnInitFlag=\"Disabled\" "
               "DatapointType=\"DPST-1-1\" />\r\n";
    }
    xml += "</ComObjectTable>\r\n<ComObjectRefs>\r\n";
    for (int i = 1; i <= objects; ++i) {
        const std::string n = std::to_string(i);
        xml += "<ComObjectRef Id=\"" + id + "_O-" + n + "_R-" + n + "\" RefId=\"" + id + "_O-" + n +
               "\" Text=\"Kanal {{argCH:" + n + "}}\" />\r\n";
    }
    xml += "</ComObjectRefs>\r\n</Static>\r\n<Dynamic><ChannelIndependentBlock><ParameterBlock Id=\"" + id +
           "_PB-1\" Text=\"Allgemein\"><ParameterRefRef RefId=\"" + id + "_P-1_R-1\" /></ParameterBlock>"
           "</ChannelIndependentBlock></Dynamic>\r\n</ApplicationProgram>\r\n</ApplicationPrograms>\r\n"
           "</Manufacturer>\r\n</ManufacturerData>\r\n</KNX>\r\n";
    return xml;
}

std::string ProductDatabase() {
    return ZipOf({{"knx_master.xml", MasterXml()},
                  {"M-0083.signature", "signature"},
                  {"M-0083/Hardware.xml", ManufacturerXml()},
                  {"M-0083/Catalog.xml", ManufacturerXml()},
                  {"M-0083/M-0083_A-0001-10-ABCD.xml", ManufacturerXml()}});
}

std::string OpcExportText() {
    // \xFC is one byte, the ü of Windows-1252, so the text is not valid UTF-8. The literal breaks
    // after it because the c that follows is a hex digit.
    return "Villa Kunterbunt\r\n"
           "Licht.Erdgeschoss.1/1/1\tK\xFC" "che Decke\tEIS 1 'Switching' (1 Bit)\tLow\t\r\n"
           "Licht.Erdgeschoss.1/1/2\tK\xFC" "che Status\tEIS 1 'Switching' (1 Bit)\tLow\t1/1/1\r\n";
}

std::string PlainProject(const std::string& informationXml, const std::string& installationXml) {
    return PlainProject(informationXml, installationXml, {});
}

std::string PlainProject(const std::string& informationXml, const std::string& installationXml,
                         const ZipEntries& members) {
    ZipEntries entries = {{"knx_master.xml", MasterXml()},
                          {"M-0083/Hardware.xml", ManufacturerXml()},
                          {"P-0001.signature", "signature"},
                          {"P-0001/project.xml", informationXml},
                          {"P-0001/0.xml", installationXml}};
    // Extra members follow the fixed ones. Without any, P-0001/0.xml is the last member, on which
    // the tests that damage the last member rely. A member that repeats one of the fixed names
    // makes ZipOf throw.
    entries.insert(entries.end(), members.begin(), members.end());
    return ZipOf(entries);
}

std::string ApplicationProgramXml(const std::string& programId, const std::string& statics) {
    // The manufacturer is the part before the first underscore: M-0001_A-0001-10-ABCD gives
    // M-0001. An id without an underscore is taken whole.
    const std::string manufacturer = programId.substr(0, programId.find('_'));
    return std::string("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KNX xmlns=\"") + kNamespace +
           "\"><ManufacturerData><Manufacturer RefId=\"" + manufacturer + "\"><ApplicationPrograms>"
           "<ApplicationProgram Id=\"" + programId + "\" ApplicationNumber=\"1\" ApplicationVersion=\"16\">"
           "<Static>" + statics + "</Static></ApplicationProgram></ApplicationPrograms></Manufacturer>"
           "</ManufacturerData></KNX>";
}

std::string HardwareXml(const std::string& manufacturer,
                        const std::vector<std::pair<std::string, std::string>>& programs) {
    std::string hardware;
    for (const auto& [id, program] : programs) {
        hardware += "<Hardware2Program Id=\"" + id + "\" MediumTypes=\"MT-0\"><ApplicationProgramRef RefId=\"" +
                    program + "\" /></Hardware2Program>";
    }
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KNX xmlns=\"") + kNamespace +
           "\"><ManufacturerData><Manufacturer RefId=\"" + manufacturer + "\"><Hardware><Hardware Id=\"" +
           manufacturer + "_H-1\" Name=\"Aktor\"><Hardware2Programs>" + hardware +
           "</Hardware2Programs></Hardware></Hardware></Manufacturer></ManufacturerData></KNX>";
}

// The two texts are written as files because the tools read files. The cd keeps the directory out
// of the member names, and the order of the arguments makes 0.xml the last member.
std::string ProtectedInnerArchive(const std::string& informationXml, const std::string& installationXml,
                                  Protection protection, const std::string& archivePassword) {
    const std::string directory = MakeScratchDirectory();
    WriteWholeFile(directory + "/project.xml", informationXml);
    WriteWholeFile(directory + "/0.xml", installationXml);
    if (protection == Protection::Traditional) {
        Run("cd " + Quoted(directory) + " && zip -q -P " + Quoted(archivePassword) + " P-0001.zip project.xml 0.xml");
    } else {
        // -mx=0 stores the members without compression; encryption is the same in both AES
        // variants.
        const std::string level = protection == Protection::AesStored ? " -mx=0" : "";
        // The quoted password follows -p without a blank, since 7z takes it only as part of that
        // switch; the shell joins both into one word.
        Run("cd " + Quoted(directory) + " && 7z a -bd -bso0 -tzip -mem=AES256" + level + " -p" +
            Quoted(archivePassword) + " P-0001.zip project.xml 0.xml");
    }
    return ReadWholeFile(directory + "/P-0001.zip");
}

std::string ProjectAround(const std::string& innerArchive) {
    return ZipOf({{"knx_master.xml", MasterXml()}, {"P-0001.signature", "signature"}, {"P-0001.zip", innerArchive}});
}

std::string ProtectedProject(const std::string& informationXml, const std::string& installationXml,
                             Protection protection, const std::string& archivePassword) {
    return ProjectAround(ProtectedInnerArchive(informationXml, installationXml, protection, archivePassword));
}

}  // namespace trelo::testing
