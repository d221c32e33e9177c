// An XML member of a project's zip read element by element: the seam between
// the archive and the readers of its members (0.xml, Hardware.xml, the
// application programs), so that a member can be read without being held
// whole where its size asks for that.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "ets/xml_scanner.h"
#include "ets/zip_archive.h"

namespace trelo::ets {

// Why a member could not be scanned: it could not be inflated, or its XML
// was refused (or the sink stopped, XmlFault::Kind::StoppedBySink).
struct MemberScanFailure {
    std::optional<ZipFailure> zip;
    std::optional<XmlFault> xml;
};

// Inflates member `index` of `archive` (decrypted with `password` when it is
// encrypted, taken from `budget`) a piece at a time and hands its elements to
// `sink` as they come, as ScanXml does over the whole text: the same elements,
// the same faults at the same offsets. Memory stays a few hundred KiB however
// large the member is. nullopt when the whole member was read and found sound
// (its size, CRC and, for WinZip AES, its authentication code).
//
// The views handed to the sink are valid during that call of Start only.
// Since the member is checked only at its end, the sink may have been handed
// elements of a member that then fails: on a failure, drop what was made of
// them. When the sink stops the scan, the rest of the member is not read at
// all (so neither checked): a sink may stop once it has what it needs.
[[nodiscard]] std::optional<MemberScanFailure> ScanMember(const ZipArchive& archive, std::size_t index,
                                                          const std::optional<std::string>& password,
                                                          InflationBudget& budget, XmlSink& sink);

}  // namespace trelo::ets
