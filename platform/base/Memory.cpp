#include "platform/base/Memory.h"

#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void KeepFreedMemoryForReuse() {
#ifdef __GLIBC__
    // Blocks up to 32 MB (a 2048 x 2048 texture is 16 MB) come from the heap rather than a mapping of their
    // own, and up to 256 MB freed at its top are kept.
    constexpr std::size_t kHeapStretch = 256u << 20;
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeapStretch));
    // A start touches a few hundred MB of pictures and texture storage, and each 4 KB page costs a fault
    // at its first touch. The heap grows at once by a stretch that holds them and lets the system back
    // that stretch with huge pages (where it gives them on request only), so a start takes about a
    // five-hundredth of the faults. One heap for all threads keeps the tile loaders' pictures in it.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TOP_PAD, static_cast<int>(kHeapStretch));
    // A block larger than any room the heap has yet makes it grow now, by the block and the stretch.
    void* first = std::malloc(4u << 20);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const auto begin = reinterpret_cast<std::uintptr_t>(first);
    constexpr std::uintptr_t kHugePage = 2u << 20;
    const std::uintptr_t from = (begin + kHugePage - 1) & ~(kHugePage - 1), to = end & ~(kHugePage - 1);
    // Only where the block lies in the heap below its end (not in a mapping of its own); a refusal costs
    // nothing but the gain.
    if (first && begin < end && to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    std::free(first);
#endif
}

void PreferHugePages(const void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = 2u << 20;
    if (!data || bytes < 2 * kHugePage) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = (begin + kHugePage - 1) & ~(kHugePage - 1),
                         to = (begin + bytes) & ~(kHugePage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

} // namespace platform
