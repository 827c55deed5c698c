#include "platform/HeapReuse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A block of a size the database driver frees after every result stays in the heap once freed,
// so the next result is written into memory already mapped instead of memory taken afresh.
TEST(HeapReuse, FreedBlocksUnderThirtyTwoMegabytesStayForTheNextUse)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the allocator is not glibc's: the heap is left to it";
#elif !defined(__GLIBC__)
    GTEST_SKIP() << "glibc's allocator only";
#else
    SetUpHeapReuse();
    for (std::size_t mib : {std::size_t(4), std::size_t(24)}) {
        SCOPED_TRACE(testing::Message() << mib << " MB");
        const std::size_t bytes = mib << 20;
        const std::size_t mappedBefore = mallinfo2().hblkhd;
        void* block = std::malloc(bytes);
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, bytes);
        EXPECT_EQ(mallinfo2().hblkhd, mappedBefore) << "the block was mapped on its own";
        std::free(block);
        EXPECT_GE(mallinfo2().fordblks, bytes) << "the freed block went back to the system";
    }
#endif
}

} // namespace
