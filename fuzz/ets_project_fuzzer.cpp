// libFuzzer target over the ETS project reader: zip archives, protected or
// not, with their XML members. Besides crashes and undefined behaviour it
// checks what holds for every project read: each address once, written in
// the project's style, every range naming addresses that exist in file order,
// and the project written as an XML export reads back with the same addresses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "ets/address_text.h"
#include "ets/project.h"
#include "ets/xml_export.h"

namespace {

using namespace trelo::ets;

void Require(bool condition) {
    if (!condition) std::abort();
}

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
    const auto read = ReadProject(bytes, std::string("Pässwörd €"));
    const auto* file = std::get_if<GroupAddressFile>(&read);
    if (file == nullptr) {
        Require(!std::get<ProjectFailure>(read).what.empty());
        return 0;
    }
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
    Require(reread->addresses.size() == file->addresses.size());
    for (std::size_t i = 0; i < file->addresses.size(); ++i) {
        Require(reread->addresses[i].value == file->addresses[i].value);
        Require(reread->addresses[i].name == file->addresses[i].name);
    }
    return 0;
}
