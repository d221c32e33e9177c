// A model written as an ETS CSV group-address export in the 1/1 layout, as
// ETS writes it: the header
//   "Group name" "Address" "Central" "Unfiltered" "Description" "DatapointType" "Security"
// every field quoted (a quote doubled), a tab between fields, CRLF after each
// row, UTF-8 without a byte-order mark, so that the file begins with the
// header itself. Before its addresses stands the row of each group, as ETS
// writes one: a main group "1/-/-" (2-level "1/-"), a middle group "1/2/-",
// named, with empty flags, description and type and Security "Auto".
//
// Free holds any range, but a row can only say a main or middle group: a
// free range with other bounds has no row, and is named in a note.
#pragma once

#include "ets/file_results.h"

namespace trelo::ets {

// The groups of the model go through the one group transform (PlanGroups),
// as for an XML export; `dropped` names, without a line, what has no row.
[[nodiscard]] ConvertedFile WriteCsvExport(const GroupAddressFile& file, AddressStyle target,
                                           WrittenTypes types = WrittenTypes::Own);

}  // namespace trelo::ets
