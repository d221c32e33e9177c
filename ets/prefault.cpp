#include "ets/prefault.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace trelo::ets {

void PrefaultRange(void* begin, std::size_t size) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::size_t kWorthIt = 1 << 20;
    if (size < kWorthIt) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + size) & ~(page - 1);
    // An older kernel answers EINVAL: the pages then come as they are written.
    if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)size;
#endif
}

void AdviseHugePages(void* begin, std::size_t size) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    constexpr std::size_t kWorthIt = 2 * kHugePage;
    if (size < kWorthIt) return;
    // From the page the room begins on to the page it ends on: a large
    // block is a mapping of its own, which the system places on a huge
    // page's boundary, so its first huge page begins just before the room.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = start & ~(page - 1);
    const std::uintptr_t last = (start + size + page - 1) & ~(page - 1);
    if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)size;
#endif
}

void ReserveHeapOnHugePages(std::size_t size) noexcept {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kWorthIt = std::size_t{4} << 20;
    constexpr std::size_t kLargest = std::size_t{1} << 29;  // twice this is still an int
    if (size < kWorthIt || size > kLargest) return;
    // A block of `size` taken from the heap rather than mapped on its own,
    // and its room kept when it is given back: the heap has grown by it,
    // and the small blocks that follow take that room.
    const int limit = static_cast<int>(2 * size);
    void* const before = ::sbrk(0);
    (void)::mallopt(M_MMAP_THRESHOLD, limit);
    (void)::mallopt(M_TRIM_THRESHOLD, limit);
    void* const block = std::malloc(size);
    void* const after = ::sbrk(0);
    if (block != nullptr && before != reinterpret_cast<void*>(-1) && after > before) {
        AdviseHugePages(before, static_cast<std::size_t>(static_cast<char*>(after) - static_cast<char*>(before)));
    }
    std::free(block);
#else
    (void)size;
#endif
}

}  // namespace trelo::ets
