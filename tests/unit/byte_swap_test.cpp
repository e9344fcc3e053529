/*
 * Runs SwapBytePairs in place over ramps of even, odd and zero length and compares each result
 * with the fixture's own pair-swapped ramp.
 */
#include "stream/byte_swap.h"

#include <gtest/gtest.h>

#include "fixture_files.h"

namespace sonaq {
namespace {

TEST(SwapBytePairs, ExchangesEachPairAndLeavesATrailingOddByte) {
    for (uint32_t length : {0u, 1u, 2u, 5u, 1024u, 1031u}) {
        fixtures::Bytes bytes = fixtures::Ramp(length);
        SwapBytePairs(bytes.data(), length);
        EXPECT_EQ(fixtures::PairSwapped(fixtures::Ramp(length)), bytes) << "length " << length;
    }
}

}  // namespace
}  // namespace sonaq
