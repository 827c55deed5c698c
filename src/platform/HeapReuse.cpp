#include "platform/HeapReuse.h"

#include <cstddef>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#if defined(__has_feature)
#if !__has_feature(address_sanitizer)
#define ZZ_GLIBC_HEAP 1
#endif
#else
#define ZZ_GLIBC_HEAP 1
#endif
#endif

#if defined(ZZ_GLIBC_HEAP)
#include <malloc.h>
#endif

void SetUpHeapReuse()
{
#if defined(ZZ_GLIBC_HEAP)
    // 32 MB is as far as glibc's own moving threshold goes, so no block it would have kept is
    // handed back; fixing it also stops the threshold from moving with what happens to be freed.
    mallopt(M_MMAP_THRESHOLD, int(std::size_t(32) << 20));
    mallopt(M_TRIM_THRESHOLD, int(std::size_t(128) << 20));
#endif
}
