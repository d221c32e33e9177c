// ETS CSV group-address exports in their three layouts:
//   1/1  "Group name" "Address" "Central" "Unfiltered" "Description" "DatapointType" ["Security"]
//   3/1  "Main" "Middle" "Sub" "Address" "Central" ... ["Security"]
//   3/3  "Main" "Middle" "Sub" "Main" "Middle" "Sub" "Central" ... ["Security"]
// with tab, ";" or "," between fields, quoted or not, CRLF or LF line ends, in
// UTF-8 (with or without a byte-order mark) or Windows-1252. The header line
// is optional: the layout follows from the number of fields.
//
// Group rows mark main groups ("1/-/-", 2-level "1/-") and middle groups
// ("1/2/-"); in 3/3 the address is split over three fields, empty for the
// levels a row does not have ("1" "2" "", a 2-level address "1" "" "515", a
// free one "" "" "2563").
#pragma once

#include <string_view>

#include "ets/file_results.h"

namespace trelo::ets {

[[nodiscard]] ReadResult ReadCsvExport(std::string_view bytes);

// The same file with every address in `target` style and its group rows
// following that style; every other byte as it was.
[[nodiscard]] ConvertResult ConvertCsvExport(std::string_view bytes, AddressStyle target);

}  // namespace trelo::ets
