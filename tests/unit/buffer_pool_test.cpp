// The test host's buffer pool is the judge of every session the tests and the fuzzer run: it
// must see each way a buffer can come back wrong, across many blocks and after a Clear.
#include "buffer_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Problems = std::vector<std::string>;

void Fill(uint8_t* buffer, uint32_t length, uint8_t first) {
    for (uint32_t i = 0; i < length; ++i) buffer[i] = static_cast<uint8_t>(first + i);
}

TEST(BufferPoolTest, NamesEveryWrongHandBack) {
    host::BufferPool pool;
    uint8_t* first = pool.Submit(4);
    uint8_t* second = pool.Submit(4);
    uint8_t* third = pool.Submit(4);
    uint8_t stranger[4] = {};
    pool.Returned(second, 4);
    pool.Returned(second, 4);
    pool.Returned(first, 5);
    pool.Returned(stranger, 1);
    pool.Returned(third, 4);
    EXPECT_EQ((Problems{"buffer 1 came back out of order", "buffer 1 came back twice",
                        "buffer 0 came back with 5 of 4 bytes",
                        "a buffer that was never handed in came back"}),
              pool.Problems());
    EXPECT_EQ(0u, pool.Outstanding());
}

TEST(BufferPoolTest, KeepsWhatEachHandBackCarriedAndFindsBuffersAcrossBlocks) {
    host::BufferPool pool;
    // Enough and large enough buffers to fill several blocks; one larger than a first block.
    std::vector<uint8_t*> buffers;
    std::vector<uint32_t> lengths;
    Bytes expected;
    for (uint32_t i = 0; i < 300; ++i) {
        uint32_t length = i == 150 ? 200000 : 1000 + i;
        buffers.push_back(pool.Submit(length));
        lengths.push_back(length);
    }
    for (uint32_t i = 0; i < 300; ++i) {
        uint32_t count = lengths[i] - i % 3;
        Fill(buffers[i], lengths[i], static_cast<uint8_t>(i));
        for (uint32_t j = 0; j < count; ++j) expected.push_back(static_cast<uint8_t>(i + j));
        pool.Returned(buffers[i], count);
    }
    EXPECT_EQ(Problems{}, pool.Problems());
    EXPECT_EQ(expected, pool.Stream());
    EXPECT_EQ(lengths[7], pool.Contents(7).size());
    EXPECT_EQ(lengths[7] - 1, pool.Data(7).size());
}

TEST(BufferPoolTest, ResubmittedBufferReportsItsLatestContents) {
    host::BufferPool pool;
    uint8_t* buffer = pool.Submit(3);
    Fill(buffer, 3, 10);
    pool.Returned(buffer, 3);
    pool.Resubmit(buffer);
    pool.Resubmit(buffer);
    Fill(buffer, 3, 20);
    pool.Returned(buffer, 2);
    EXPECT_EQ((Problems{"a buffer was handed in again before it came back"}), pool.Problems());
    EXPECT_EQ((Bytes{20, 21}), pool.Data(0));
    EXPECT_EQ((Bytes{10, 11, 12, 20, 21}), pool.Stream());
}

TEST(BufferPoolTest, ClearForgetsEverythingAndReusesTheMemory) {
    host::BufferPool pool;
    uint8_t* first = pool.Submit(64);
    pool.Returned(first, 65);
    ASSERT_EQ(1u, pool.Problems().size());
    pool.Clear();
    EXPECT_EQ(Problems{}, pool.Problems());
    EXPECT_TRUE(pool.Handbacks().empty());
    uint8_t* again = pool.Submit(64);
    EXPECT_EQ(first, again);
    pool.Returned(again, 64);
    EXPECT_EQ(Problems{}, pool.Problems());
}

TEST(BufferPoolTest, ClearLeavesBuffersStillOutWhereTheyAre) {
    host::BufferPool pool;
    uint8_t* kept = pool.Submit(16);
    pool.Clear();
    uint8_t* next = pool.Submit(16);
    EXPECT_NE(kept, next);
    // The module may still write into the buffer it kept.
    Fill(kept, 16, 1);
    pool.Returned(next, 16);
    EXPECT_EQ(Problems{}, pool.Problems());
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the guards and the gap behind each buffer are poisoned.
TEST(BufferPoolDeathTest, OverrunPastTheGuardIsReportedWhereItHappens) {
    host::BufferPool pool;
    volatile uint8_t* buffer = pool.Submit(1000);
    pool.Submit(1000);
    // Well past the 16-byte guard, yet short of the next buffer.
    EXPECT_DEATH(buffer[1000 + 100] = 1, "use-after-poison");
}
#else
// Without AddressSanitizer the pool finds such writes by the bytes they changed.
TEST(BufferPoolTest, SeesWritesOutsideAndAfterHandBack) {
    host::BufferPool pool;
    uint8_t* overrun = pool.Submit(5);
    uint8_t* late = pool.Submit(5);
    overrun[5] = 0;
    pool.Returned(overrun, 5);
    pool.Returned(late, 5);
    late[0] ^= 0xFF;
    EXPECT_EQ(
        (Problems{"buffer 0: written outside its bounds", "buffer 0: written outside its bounds",
                  "buffer 1: written after it came back"}),
        pool.Problems());
}
#endif

}  // namespace
