// Putting the pages of a large buffer in place in one go.
#pragma once

#include <cstddef>

namespace trelo::ets {

// Makes the pages of [begin, begin + size), memory just reserved for a
// buffer, writable at once where the system can (Linux 5.14 and later),
// instead of one page fault per 4 KiB as the buffer fills: for a buffer of
// megabytes the faults cost more than filling it. Elsewhere, and for less
// than a megabyte, it does nothing.
void PrefaultRange(void* begin, std::size_t size) noexcept;

// Asks for huge pages (2 MiB) behind [begin, begin + size), memory just
// reserved and not yet written, where the system gives them on request
// (Linux, transparent huge pages "madvise" or "always"): a model of tens of
// megabytes is then put in place by a few faults that clear 2 MiB each,
// where 4 KiB pages cost a fault each, many times more on a virtual machine.
// Elsewhere, and for less than a few megabytes, it does nothing.
void AdviseHugePages(void* begin, std::size_t size) noexcept;

// Grows the heap that small blocks come from by `size` bytes at once, on
// huge pages (AdviseHugePages), for a model of many small strings about to
// be made: its blocks then cost no page fault each. The heap's mapping and
// trimming thresholds stay raised to twice `size` afterwards, so that the
// room is neither handed back nor bypassed by the model's larger blocks.
// With the GNU C library on Linux, for 4 MiB to 512 MiB; elsewhere it does
// nothing.
void ReserveHeapOnHugePages(std::size_t size) noexcept;

}  // namespace trelo::ets
