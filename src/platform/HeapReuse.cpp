#include "platform/HeapReuse.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

#if defined(ZZ_GLIBC_HEAP)
#include <malloc.h>
#endif

void KeepFreedHeap(std::size_t mmapBelow, std::size_t keepFree)
{
#if defined(ZZ_GLIBC_HEAP)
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

std::jthread ReserveHeapInLargePages(std::size_t bytes)
{
#if defined(ZZ_GLIBC_HEAP) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLarge = std::uintptr_t(2) << 20;
    constexpr int kDefaultTopPad = 128 * 1024;   // glibc's own setting
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold(lock);
    const std::size_t room = mallinfo2().keepcost;   // the free block at the top of the heap
    if (room >= bytes || bytes > std::size_t(INT_MAX))
        return {};
    // A block the top cannot serve (and larger than any freed block is likely to be) makes the
    // heap grow, and the pad makes it grow by the whole room at once. Taken piece by piece, each
    // piece's header would touch the new memory before the advice, and a range touched before it
    // keeps small pages for good. Blocks from 32 MB are mapped on their own, not from the heap.
    const std::size_t probeSize = std::max(room + (std::size_t(1) << 20), std::size_t(8) << 20);
    if (probeSize >= std::size_t(32) << 20)
        return {};
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    mallopt(M_TOP_PAD, int(bytes));
    void* probe = std::malloc(probeSize);
    mallopt(M_TOP_PAD, kDefaultTopPad);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::free(probe);
    // The heap did not grow: a free block elsewhere served the probe, or it was too large for
    // the heap, or this is not the main heap's thread.
    if (!probe || after <= before)
        return {};
    const std::uintptr_t low = (before + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t high = after & ~(kLarge - 1);
    if (high <= low || madvise(reinterpret_cast<void*>(low), high - low, MADV_HUGEPAGE) != 0)
        return {};
#if defined(MADV_POPULATE_WRITE)
    try {
        // Low to high, the order the heap hands the room out in. A kernel without the advice (or
        // a heap trimmed meanwhile) ends it: the load then faults its own pages.
        return std::jthread([low, high](std::stop_token stop) {
            for (std::uintptr_t a = low; a < high && !stop.stop_requested(); a += kLarge)
                if (madvise(reinterpret_cast<void*>(a), kLarge, MADV_POPULATE_WRITE) != 0)
                    break;
        });
    } catch (const std::system_error&) {
        // Without a thread the load faults its own pages.
    }
#endif
#else
    (void)bytes;
#endif
    return {};
}
