// libFuzzer target over the ETS project reader: zip archives, protected or
// not, with their XML members. Besides crashes and undefined behaviour it
// checks what holds for every project read: each address once, written in
// the project's style, every range naming addresses that exist in file order,
// the project written as an XML export reads back with the same addresses,
// and the listing (ListProject) hands on exactly the model's addresses, or
// nothing, with the model's message, when the model is refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ets/address_text.h"
#include "ets/project.h"
#include "ets/csv_export.h"
#include "ets/csv_export_writer.h"
#include "ets/xml_export.h"

namespace {

using namespace trelo::ets;

void Require(bool condition) {
    if (!condition) std::abort();
}

// What the listing hands on, kept as the model keeps it.
struct Recorder final : ProjectListener {
    std::vector<GroupAddress> addresses;
    bool Address(const ListedAddress& listed) override {
        addresses.push_back(ModelOf(listed));
        return true;
    }
};

void CheckRanges(const std::vector<GroupRange>& ranges, std::size_t addressCount) {
    for (const GroupRange& range : ranges) {
        Require(range.start <= range.end);
        for (std::size_t i = 0; i < range.addresses.size(); ++i) {
            Require(range.addresses[i] < addressCount);
            Require(i == 0 || range.addresses[i - 1] < range.addresses[i]);
        }
        CheckRanges(range.ranges, addressCount);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The seeds' password, so that protected seeds open and their mutations get past the key.
    const std::string password = "Pässwörd €";
    const auto read = ReadProject(bytes, password);
    const auto* file = std::get_if<GroupAddressFile>(&read);
    Recorder listed;
    const auto listingFailure = ListProject(bytes, password, listed);
    if (file == nullptr) {
        Require(!std::get<ProjectFailure>(read).what.empty());
        Require(listingFailure.has_value() && listingFailure->what == std::get<ProjectFailure>(read).what);
        Require(listed.addresses.empty());
        return 0;
    }
    Require(!listingFailure.has_value());
    Require(listed.addresses == file->addresses);
    std::vector<bool> seen(0x10000);
    for (const GroupAddress& address : file->addresses) {
        Require(!seen[address.value]);
        seen[address.value] = true;
        Require(address.address == AddressTextIn(address.value, file->style));
        Require(!address.line.has_value());
    }
    CheckRanges(file->ranges, file->addresses.size());
    if (file->addresses.empty()) {
        return 0;
    }
    const auto again = ReadXmlExport(WriteXmlExport(*file, file->style));
    const auto* reread = std::get_if<GroupAddressFile>(&again);
    Require(reread != nullptr);
    // The export writes the addresses of each range in address order, so
    // the two are compared address by address, not line by line.
    const auto byValue = [](const std::vector<GroupAddress>& addresses) {
        std::vector<std::pair<std::uint16_t, std::string>> named;
        for (const GroupAddress& address : addresses) named.emplace_back(address.value, address.name);
        std::sort(named.begin(), named.end());
        return named;
    };
    Require(byValue(reread->addresses) == byValue(file->addresses));
    // As ETS's CSV export, in every style, the reader takes it whole with
    // the same addresses and names.
    for (const AddressStyle target : {AddressStyle::ThreeLevel, AddressStyle::TwoLevel, AddressStyle::Free}) {
        const auto csv = ReadCsvExport(WriteCsvExport(*file, target).text);
        const auto* back = std::get_if<GroupAddressFile>(&csv);
        Require(back != nullptr && back->style == target);
        Require(byValue(back->addresses) == byValue(file->addresses));
    }
    return 0;
}
