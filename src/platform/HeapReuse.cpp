#include "platform/HeapReuse.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepFreedHeap(std::size_t mmapBelow, std::size_t keepFree)
{
#if defined(__GLIBC__)
    static std::mutex lock;
    static std::size_t mmapSet = 0, trimSet = 0;
    const std::lock_guard<std::mutex> hold(lock);
    // glibc caps its mmap threshold at 32 MB on 64-bit systems.
    mmapBelow = mmapBelow > (std::size_t(32) << 20) ? std::size_t(32) << 20 : mmapBelow;
    if (mmapBelow > mmapSet && mallopt(M_MMAP_THRESHOLD, int(mmapBelow)) == 1)
        mmapSet = mmapBelow;
    if (keepFree > trimSet && keepFree <= std::size_t(1) << 30 && mallopt(M_TRIM_THRESHOLD, int(keepFree)) == 1)
        trimSet = keepFree;
#else
    (void)mmapBelow;
    (void)keepFree;
#endif
}

void ReserveHeapInLargePages(std::size_t bytes)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // Taken in pieces below the mmap threshold, so that they come from the heap and stay there
    // once freed; the span they cover is then advised as a whole.
    constexpr std::size_t kPiece = std::size_t(8) << 20;
    constexpr std::uintptr_t kLarge = std::uintptr_t(2) << 20;
    std::vector<void*> pieces;
    std::uintptr_t low = UINTPTR_MAX, high = 0;
    for (std::size_t got = 0; got < bytes; got += kPiece) {
        void* p = std::malloc(kPiece);
        if (!p)
            break;
        pieces.push_back(p);
        low = std::min(low, std::uintptr_t(p));
        high = std::max(high, std::uintptr_t(p) + kPiece);
    }
    // Only whole large pages inside the span; what lies between the pieces is the heap's own too.
    low = (low + kLarge - 1) & ~(kLarge - 1);
    high &= ~(kLarge - 1);
    if (!pieces.empty() && high > low)
        madvise(reinterpret_cast<void*>(low), high - low, MADV_HUGEPAGE);
    for (void* p : pieces)
        std::free(p);
#else
    (void)bytes;
#endif
}
