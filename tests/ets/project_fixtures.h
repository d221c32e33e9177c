// ETS projects made by the tests from XML text: plain ones written with
// libzip, protected ones whose inner archive Debian's zip (traditional
// encryption, as ETS 4 and 5) or 7z (WinZip AES, as ETS 6) encrypts.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace trelo::testing {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// A zip archive of the entries, deflated, in the given order.
std::string ZipOf(const ZipEntries& entries);

// project.xml of a project named `name` in `style` ("ThreeLevel", "TwoLevel", "Free").
std::string ProjectInformationXml(const std::string& name, const std::string& style);
// 0.xml with `groupRanges` as the content of its GroupRanges element.
std::string InstallationXml(const std::string& groupRanges);
// The same with `topology` as the content of its Topology element (areas,
// lines, devices).
std::string InstallationXml(const std::string& groupRanges, const std::string& topology);

// An application program of id `programId` (M-XXXX_A-...) as a project holds
// it in M-XXXX/<programId>.xml, `statics` the content of its Static element.
std::string ApplicationProgramXml(const std::string& programId, const std::string& statics);
// M-XXXX/Hardware.xml of `manufacturer`, its hardware naming each program by
// a Hardware2Program: pairs of Hardware2Program Id and program id.
std::string HardwareXml(const std::string& manufacturer,
                        const std::vector<std::pair<std::string, std::string>>& programs);

// A manufacturer's data, as a product database and a project hold it in M-0083/.
std::string ManufacturerXml();
// An application program of M-0083 as ETS writes one (Static with its Code,
// Parameters, ParameterRefs, ComObjectTable, ComObjectRefs, then Dynamic and
// LoadProcedures), with `objects` communication objects and refs: some 600
// bytes of XML for each, escaped characters and non-ASCII texts among them.
std::string ApplicationProgramXml(int objects);

// A product database (.knxprod): knx_master.xml and M-0083/ alone.
std::string ProductDatabase();
// The group-address file (.esf) of an OPC export, in Windows-1252.
std::string OpcExportText();

// A .knxproj: P-0001/project.xml and P-0001/0.xml beside knx_master.xml and
// the manufacturer data of M-0083/.
std::string PlainProject(const std::string& informationXml, const std::string& installationXml);
// The same with `members` beside them (manufacturers' folders).
std::string PlainProject(const std::string& informationXml, const std::string& installationXml,
                         const ZipEntries& members);

enum class Protection { Traditional, Aes, AesStored };
// A protected .knxproj: P-0001.zip holding project.xml and 0.xml encrypted
// with `archivePassword` (for ETS 6 the derived one, which the caller gives).
std::string ProtectedProject(const std::string& informationXml, const std::string& installationXml,
                             Protection protection, const std::string& archivePassword);
// The same in two steps: the inner archive, then the project around it.
std::string ProtectedInnerArchive(const std::string& informationXml, const std::string& installationXml,
                                  Protection protection, const std::string& archivePassword);
std::string ProjectAround(const std::string& innerArchive);

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);

// A fresh directory under the test's temporary directory.
std::string MakeScratchDirectory();

}  // namespace trelo::testing
