#include "ets/member_scan.h"

#include <variant>

namespace trelo::ets {

// For now the member is inflated whole and scanned in memory.
std::optional<MemberScanFailure> ScanMember(const ZipArchive& archive, std::size_t index,
                                            const std::optional<std::string>& password, InflationBudget& budget,
                                            XmlSink& sink) {
    auto bytes = archive.Read(index, password, budget);
    if (auto* failure = std::get_if<ZipFailure>(&bytes)) {
        return MemberScanFailure{std::move(*failure), std::nullopt};
    }
    if (auto fault = ScanXml(std::get<MemberBytes>(bytes).view(), sink)) {
        return MemberScanFailure{std::nullopt, std::move(*fault)};
    }
    return std::nullopt;
}

}  // namespace trelo::ets
