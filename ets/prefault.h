// Putting the pages of a large output buffer in place in one go.
#pragma once

#include <string>

namespace trelo::ets {

// Makes the pages of `buffer`'s reserved capacity writable at once, where the
// system can (Linux 5.14 and later), instead of one page fault per 4 KiB as
// the converter fills it: for an export of megabytes the faults would cost
// more than the conversion. Elsewhere it does nothing.
void PrefaultCapacity(std::string& buffer) noexcept;

}  // namespace trelo::ets
