// libFuzzer target over the ETS CSV export reader and converter. Besides
// crashes and undefined behaviour it checks what holds for every file: reading
// and converting accept the same files, a conversion to the file's own style
// changes nothing, and one to another style reads back with the same
// addresses in the same order, in that style.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "ets/csv_export.h"
#include "ets/text_encoding.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelo::ets;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = ReadCsvExport(text);
    const auto* file = std::get_if<GroupAddressFile>(&read);
    for (const AddressStyle target : {AddressStyle::ThreeLevel, AddressStyle::TwoLevel, AddressStyle::Free}) {
        const auto converted = ConvertCsvExport(text, target);
        const auto* result = std::get_if<ConvertedFile>(&converted);
        Require((file != nullptr) == (result != nullptr));
        if (!file) {
            Require(!std::get<FileErrors>(converted).empty());
            continue;
        }
        if (target == file->style) {
            Require(result->text == text);
            continue;
        }
        // Only group rows, all dropped, may leave no file to read back.
        if (file->addresses.empty()) {
            continue;
        }
        const auto again = ReadCsvExport(result->text);
        const auto* reread = std::get_if<GroupAddressFile>(&again);
        Require(reread != nullptr);
        Require(reread->addresses.size() == file->addresses.size());
        Require(reread->style == target);
        // Names read the same while the encoding does: a Windows-1252 file
        // whose only bytes that are no UTF-8 stood in a dropped group row
        // reads as UTF-8 afterwards, its bytes unchanged.
        const bool sameEncoding = IsValidUtf8(text) == IsValidUtf8(result->text);
        for (std::size_t i = 0; i < file->addresses.size(); ++i) {
            Require(reread->addresses[i].value == file->addresses[i].value);
            Require(!sameEncoding || reread->addresses[i].name == file->addresses[i].name);
            Require(!sameEncoding || reread->addresses[i].description == file->addresses[i].description);
        }
    }
    return 0;
}
