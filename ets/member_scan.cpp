#include "ets/member_scan.h"

#include <utility>
#include <variant>
#include <vector>

namespace trelo::ets {

namespace {

// Inflated bytes scanned at once. Measured on a 60 MB application program
// (bench/member_scan_bench.cpp): from 64 KiB on, larger pieces gain nothing,
// while each piece stays in the cache between inflating and scanning it.
constexpr std::size_t kPiece = 128 * 1024;

// After a fault in the XML, the rest of the member is still inflated: a
// damaged member or a wrong password (whose garbage may inflate to bytes for
// a while) is the reason to give, as it is when the member is read whole
// first.
std::optional<MemberScanFailure> ReadToTheEnd(MemberPieces& pieces, XmlFault fault) {
    std::vector<char> room(kPiece);
    for (;;) {
        auto got = pieces.Next(room);
        if (auto* failure = std::get_if<ZipFailure>(&got)) {
            return MemberScanFailure{std::move(*failure), std::nullopt};
        }
        if (std::get<std::size_t>(got) == 0) {
            return MemberScanFailure{std::nullopt, std::move(fault)};
        }
    }
}

}  // namespace

std::optional<MemberScanFailure> ScanMember(const ZipArchive& archive, std::size_t index,
                                            const std::optional<std::string>& password, InflationBudget& budget,
                                            XmlSink& sink) {
    auto opened = archive.ReadInPieces(index, password, budget);
    if (auto* failure = std::get_if<ZipFailure>(&opened)) {
        return MemberScanFailure{std::move(*failure), std::nullopt};
    }
    MemberPieces& pieces = std::get<MemberPieces>(opened);
    XmlPieceScanner scanner(sink);
    for (;;) {
        auto got = pieces.Next(scanner.Room(kPiece).first(kPiece));
        if (auto* failure = std::get_if<ZipFailure>(&got)) {
            return MemberScanFailure{std::move(*failure), std::nullopt};
        }
        const std::size_t count = std::get<std::size_t>(got);
        auto fault = count == 0 ? scanner.Finish() : scanner.Add(count);
        if (fault && fault->kind == XmlFault::Kind::StoppedBySink) {
            return MemberScanFailure{std::nullopt, std::move(*fault)};
        }
        if (fault) {
            return ReadToTheEnd(pieces, std::move(*fault));
        }
        if (count == 0) {
            return std::nullopt;
        }
    }
}

}  // namespace trelo::ets
