// libFuzzer target over the ETS XML group-address export reader and
// converter: besides crashes and undefined behaviour, the properties of
// export_properties.h on every input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ets/xml_export.h"
#include "export_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelo::ets;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzzing::CheckExportProperties(
        text, [](std::string_view bytes) { return ReadXmlExport(bytes); },
        [](std::string_view bytes, AddressStyle target) { return ConvertXmlExport(bytes, target); },
        [](std::string_view, std::string_view) { return true; });
    return 0;
}
