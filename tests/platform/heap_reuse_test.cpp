#include "platform/HeapReuse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <sys/mman.h>

#if defined(ZZ_GLIBC_HEAP)
#include <malloc.h>
#endif

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

unsigned char PatternByte(std::size_t block, std::size_t offset)
{
    return static_cast<unsigned char>(block * 31 + offset * 7 + 1);
}

// The room is there as soon as the call returns and the caller fills it at once, while the helper
// is still faulting it in: what the caller wrote is all there afterwards, and the room, once
// there, is not taken again.
TEST(HeapReuse, RoomFilledWhileFaultedInKeepsEveryByte)
{
#if !defined(ZZ_GLIBC_HEAP)
    EXPECT_FALSE(ReserveHeapInLargePages(48 * kMiB).joinable());
    GTEST_SKIP() << "the allocator is not glibc's: the heap is left to it";
#endif
    KeepFreedHeap(32 * kMiB, 128 * kMiB);
    constexpr std::size_t kRoom = 48 * kMiB;
    std::jthread helper = ReserveHeapInLargePages(kRoom);
#if defined(ZZ_GLIBC_HEAP) && defined(MADV_POPULATE_WRITE)
    ASSERT_TRUE(helper.joinable()) << "the heap did not grow by the room";
    EXPECT_GE(mallinfo2().keepcost, kRoom);
    EXPECT_FALSE(ReserveHeapInLargePages(kRoom / 2).joinable()) << "room that is there is taken again";
#endif

    constexpr std::size_t kBlock = 3 * kMiB + 4096 + 17;   // not a multiple of any page size
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    for (std::size_t b = 0; b * kBlock < kRoom - kBlock; ++b) {
        blocks.push_back(std::make_unique_for_overwrite<unsigned char[]>(kBlock));
        for (std::size_t i = 0; i < kBlock; ++i)
            blocks.back()[i] = PatternByte(b, i);
    }
    helper = std::jthread();   // waits for the helper

    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (std::size_t i = 0; i < kBlock; i += 1 + i % 4093)
            ASSERT_EQ(blocks[b][i], PatternByte(b, i)) << "block " << b << ", byte " << i;
}

// Only the main heap is grown: another thread's call leaves it alone and gets no helper.
TEST(HeapReuse, OtherThreadsDoNotGrowTheMainHeap)
{
    KeepFreedHeap(32 * kMiB, 128 * kMiB);
    bool helped = true;
    std::thread([&helped] { helped = ReserveHeapInLargePages(64 * kMiB).joinable(); }).join();
    EXPECT_FALSE(helped);
}

} // namespace
