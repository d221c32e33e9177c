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
// encrypted, taken from `budget`) and hands its elements to `sink` as
// ScanXml does; nullopt when the whole member was read.
[[nodiscard]] std::optional<MemberScanFailure> ScanMember(const ZipArchive& archive, std::size_t index,
                                                          const std::optional<std::string>& password,
                                                          InflationBudget& budget, XmlSink& sink);

}  // namespace trelo::ets
