/*
 * Feeds 16-bit samples to Envelope and big-endian bytes to StreamPlot, and checks the lowest and
 * highest sample kept for each column. Small builders make signals whose extremes can be worked
 * out by hand. AddFrames takes frames in order and widens the columns when they run out, so the
 * tests ask Columns() how many there are before they read At(column, channel). StreamPlot gets its
 * bytes through Returned, and its audio is read back with the same kind of calls.
 */
#include "plot/envelope.h"

#include <gtest/gtest.h>

#include <vector>

#include "plot/stream_plot.h"

namespace tool {
namespace {

using Samples = std::vector<int16_t>;

struct Signal {
    const char* what;
    Samples mono;
    size_t columns;
    // Expected (low, high) per column.
    std::vector<std::pair<int16_t, int16_t>> expected;
};

// half is half a period in frames and must not be 0, since it divides i. With half 2 the samples
// run level, level, -level, -level.
Samples Square(size_t frames, size_t half, int16_t level) {
    Samples samples;
    for (size_t i = 0; i < frames; ++i) samples.push_back((i / half) % 2 ? -level : level);
    return samples;
}

Samples Step(size_t frames, size_t at, int16_t level) {
    Samples samples(frames, 0);
    for (size_t i = at; i < frames; ++i) samples[i] = level;
    return samples;
}

// A loop of a ramp: where it starts again the column holds the jump from the top to the bottom.
Samples Seam(size_t loops, size_t length) {
    // i * 1000 has to fit int16_t, so length can be at most 33.
    Samples samples;
    for (size_t loop = 0; loop < loops; ++loop) {
        for (size_t i = 0; i < length; ++i) samples.push_back(static_cast<int16_t>(i * 1000));
    }
    return samples;
}

TEST(Envelope, HoldsTheLowestAndHighestSampleOfEachColumn) {
    // The step at frame 5 shares a column with frame 4, hence {0, 9000}. Nine frames in at most 4
    // columns need a span of 4: frames 0 to 3 are 0, 1000, 2000, 0, and frame 8 is alone in the
    // third column.
    const Signal signals[] = {
        {"a square wave, two periods a column",
         Square(16, 2, 20000),
         4,
         {{-20000, 20000}, {-20000, 20000}, {-20000, 20000}, {-20000, 20000}}},
        {"a step at frame 5", Step(8, 5, 9000), 4, {{0, 0}, {0, 0}, {0, 9000}, {9000, 9000}}},
        {"silence", Samples(8, 0), 4, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"a loop seam", Seam(2, 4), 4, {{0, 1000}, {2000, 3000}, {0, 1000}, {2000, 3000}}},
        {"a loop seam inside a column", Seam(3, 3), 4, {{0, 2000}, {0, 2000}, {2000, 2000}}},
    };
    for (const Signal& signal : signals) {
        SCOPED_TRACE(signal.what);
        // Columns double their span as the stream grows: 8 frames end as 4 columns of 2.
        Envelope envelope(1, signal.columns);
        envelope.AddFrames(signal.mono.data(), signal.mono.size());
        EXPECT_LE(envelope.Columns(), signal.columns);
        std::vector<std::pair<int16_t, int16_t>> got;
        for (size_t c = 0; c < envelope.Columns(); ++c) {
            got.push_back({envelope.At(c, 0).low, envelope.At(c, 0).high});
        }
        EXPECT_EQ(signal.expected, got) << "frames per column " << envelope.FramesPerColumn();
    }
}

TEST(Envelope, StaysWithinItsColumnsHoweverLongTheStreamAndFedInAnyPieces) {
    Samples stereo;
    for (int i = 0; i < 100000; ++i) {
        stereo.push_back(static_cast<int16_t>(i % 100));
        stereo.push_back(static_cast<int16_t>(-(i % 50)));
    }
    Envelope whole(2, 64);
    whole.AddFrames(stereo.data(), 100000);
    Envelope pieces(2, 64);
    // Pieces of 777 frames end inside columns, and the last one holds 544. The offset is doubled
    // because a frame is two samples.
    for (size_t at = 0; at < 100000; at += 777) {
        pieces.AddFrames(stereo.data() + 2 * at, std::min<size_t>(777, 100000 - at));
    }
    // 1024 frames a column would need 98 columns, so the span ends at 2048 with 49 columns. The
    // last still holds 1696 frames, many full cycles of 0 to 99, so the extremes are the same in
    // each column.
    EXPECT_LE(whole.Columns(), 64u);
    EXPECT_GT(whole.Columns(), 32u);
    EXPECT_EQ(100000u, whole.Frames());
    ASSERT_EQ(whole.Columns(), pieces.Columns());
    for (size_t c = 0; c < whole.Columns(); ++c) {
        EXPECT_EQ(0, whole.At(c, 0).low);
        EXPECT_EQ(99, whole.At(c, 0).high);
        EXPECT_EQ(-49, whole.At(c, 1).low);
        EXPECT_EQ(pieces.At(c, 1).low, whole.At(c, 1).low);
    }
}

TEST(StreamPlot, DecodesBigEndianFramesAcrossBuffersAndShadesWhatCameBackShort) {
    StreamPlot plot(2, 48000, 1000);
    // Frames (0x0102, -2) and (0x7FFF, -32768), the second split across two buffers.
    const uint8_t first[] = {0x01, 0x02, 0xFF, 0xFE, 0x7F, 0xFF};
    const uint8_t second[] = {0x80, 0x00};
    plot.Returned(first, sizeof first, sizeof first);
    // The first 2 bytes complete frame 1. The 6 missing ones are a frame and a half, of which the
    // whole frame counts: silence from 2 to 3.
    plot.Returned(second, sizeof second, 8);  // 6 bytes of the buffer stay silent
    EXPECT_EQ(3u, plot.Audio().Frames());
    EXPECT_EQ(0x0102, plot.Audio().At(0, 0).high);
    EXPECT_EQ(-2, plot.Audio().At(0, 1).low);
    EXPECT_EQ(32767, plot.Audio().At(1, 0).high);
    EXPECT_EQ(-32768, plot.Audio().At(1, 1).low);
    ASSERT_EQ(1u, plot.Silences().size());
    EXPECT_EQ(2u, plot.Silences()[0].from);
    EXPECT_EQ(3u, plot.Silences()[0].to);
}

}  // namespace
}  // namespace tool
