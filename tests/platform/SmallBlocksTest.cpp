// The small-block allocator behind the game program's operator new: each size gets a block of
// its class, aligned, not overlapping any other live block; a released block is handed out again
// for its class only; larger sizes, foreign pointers and other threads are left to the C heap;
// blocks released on other threads return to the owning thread.

#include "platform/core/SmallBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>

using namespace sq;

TEST(SmallBlocks, EachSizeGetsAnAlignedBlockOfItsClass)
{
    const struct
    {
        std::size_t size;
        std::size_t block; // 0: not small, the C heap's
    } cases[] = {{0, 16},        {1, 16},        {16, 16},     {17, 32},     {100, 112},     {255, 256},
                 {256, 256},     {1000, 1008},   {1023, 1024}, {1024, 1024}, {1025, 1280},   {1280, 1280},
                 {1281, 1536},   {2048, 2048},   {2049, 2560}, {5000, 5120}, {32768, 32768}, {32769, 40960},
                 {65535, 65536}, {65536, 65536}, {65537, 0},   {1 << 20, 0}};
    for (const auto& c : cases)
    {
        void* p = smallblocks::Allocate(c.size);
        if (c.block == 0)
        {
            EXPECT_EQ(p, nullptr) << c.size;
            continue;
        }
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << c.size;
        EXPECT_EQ(smallblocks::BlockSize(p), c.block) << c.size;
        std::memset(p, 0xAB, c.block);
        EXPECT_TRUE(smallblocks::Release(p)) << c.size;
    }
}

TEST(SmallBlocks, LiveBlocksNeverOverlapAndAReleasedOneIsReusedByItsClassOnly)
{
    // Enough blocks to fill several runs of spans of each class tried (a run is at least 32 KiB).
    std::vector<std::pair<char*, std::size_t>> live;
    for (std::size_t size : {24u, 200u, 1000u, 3000u, 60000u})
        for (std::size_t bytes = 0; bytes < std::max<std::size_t>(100'000, size * 12); bytes += size)
        {
            auto* p = static_cast<char*>(smallblocks::Allocate(size));
            ASSERT_NE(p, nullptr);
            std::memset(p, static_cast<int>(live.size() & 0xFF), size);
            live.emplace_back(p, smallblocks::BlockSize(p));
        }
    std::vector<std::pair<char*, std::size_t>> sorted = live;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i)
        ASSERT_GE(sorted[i].first, sorted[i - 1].first + sorted[i - 1].second) << i;
    for (std::size_t i = 0; i < live.size(); ++i)
        ASSERT_EQ(static_cast<unsigned char>(live[i].first[0]), i & 0xFF) << "a block was written over";

    char* freed = live[10].first; // a 32-byte block
    ASSERT_TRUE(smallblocks::Release(freed));
    void* other = smallblocks::Allocate(200);
    EXPECT_NE(other, freed);
    EXPECT_EQ(smallblocks::Allocate(30), freed);
    smallblocks::Release(other);
    for (auto& [p, size] : live)
        smallblocks::Release(p);
}

TEST(SmallBlocks, PointersItDidNotGiveAreNotTaken)
{
    void* heap = std::malloc(64);
    int onStack = 0;
    static int inData = 0;
    for (void* p :
         {heap, static_cast<void*>(&onStack), static_cast<void*>(&inData), static_cast<void*>(nullptr)})
    {
        EXPECT_EQ(smallblocks::BlockSize(p), 0u);
        EXPECT_FALSE(smallblocks::Release(p));
    }
    std::free(heap);
}

TEST(SmallBlocks, OtherThreadsUseTheCHeapAndTheirReleasesComeBackToTheOwner)
{
    void* first = smallblocks::Allocate(48); // this thread owns the blocks from here on
    ASSERT_NE(first, nullptr);
    std::vector<void*> blocks{first};
    for (int i = 0; i < 4000; ++i)
        blocks.push_back(smallblocks::Allocate(48));
    ASSERT_EQ(std::count(blocks.begin(), blocks.end(), nullptr), 0);

    // Four threads release a share each at once, and ask for blocks of their own meanwhile.
    std::vector<std::thread> releasers;
    std::vector<int> refused(4, 0);
    for (std::size_t t = 0; t < 4; ++t)
        releasers.emplace_back(
            [&blocks, &refused, t]
            {
                for (std::size_t i = t; i < blocks.size(); i += 4)
                {
                    EXPECT_TRUE(smallblocks::Release(blocks[i]));
                    if (smallblocks::Allocate(48) == nullptr) ++refused[t];
                }
            });
    for (std::thread& t : releasers)
        t.join();
    for (std::size_t t = 0; t < 4; ++t)
        EXPECT_EQ(refused[t], static_cast<int>((blocks.size() + 3 - t) / 4)) << "thread " << t;

    // The owner gets every released block back before it cuts new ones, each once.
    std::vector<void*> again;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        again.push_back(smallblocks::Allocate(40));
    std::vector<void*> a = blocks, b = again;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
    for (void* p : again)
        smallblocks::Release(p);
}
