#include "platform/HeapReuse.h"

#include <mutex>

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
