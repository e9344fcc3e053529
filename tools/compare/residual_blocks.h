// The residual of the aligned pair, block by block: SENT through each channel's fitted filter
// taken from RECEIVED, summed over blocks that start on each stretch's own grid, every channel's
// blocks at the same frames. The residual judge reads the file so twice, once whole and once
// where damage may stand.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "compare/aligned_stream.h"
#include "compare/block_sums.h"
#include "compare/comparison.h"
#include "compare/recording.h"
#include "compare/residual_judge.h"
#include "signal/block_filter.h"

namespace tool {

// Each channel's blocks of `block` frames within `stretches`, their sums handed to
// sink(channel, first frame, sums); the pass's progress told under `pass`.
template <typename Sink>
void ForEachResidualBlock(Recording& sent, Recording& received, const Filters& filters,
                          const Comparison& result, size_t block,
                          const std::vector<Segment>& stretches, const ProgressSink& sinkOfProgress,
                          const char* pass, Sink sink) {
    double frames = 0;
    for (const Segment& stretch : stretches) {
        frames += static_cast<double>(stretch.end - stretch.first);
    }
    PassProgress progress(sinkOfProgress, pass, frames);
    const size_t channels = result.channels.size();
    std::vector<BlockFilter> through;
    for (const Filter& filter : filters) through.emplace_back(filter.taps, filter.centre);
    std::vector<BlockSums> sums(channels);
    Planar fitted(channels);
    for (const Segment& segment : stretches) {
        size_t inBlock = 0;
        uint64_t blockStart = static_cast<uint64_t>(segment.first);
        AlignedStream stream = StreamOf(sent, received, result, segment);
        stream.Run([&](const Planar& s, const Planar& got, size_t count, size_t margin) {
            // Channel by channel, each through its block's frames: every channel's blocks
            // start at the same frames.
            size_t in = inBlock;
            uint64_t start = blockStart;
            for (size_t j = 0; j < channels; ++j) {
                through[j].Apply(s[j], count, margin, fitted[j]);
                const double* y = fitted[j].data();
                const double* r = got[j].data();
                const double* x = &s[j][margin];
                BlockSums b = sums[j];
                in = inBlock;
                start = blockStart;
                for (size_t t = 0; t < count;) {
                    const size_t take = std::min(block - in, count - t);
                    AddToBlock(b, y + t, r + t, x + t, take);
                    t += take;
                    in += take;
                    if (in == block) {
                        sink(j, static_cast<size_t>(start), b);
                        b = BlockSums();
                        in = 0;
                        start += block;
                    }
                }
                sums[j] = b;
            }
            inBlock = in;
            blockStart = start;
            progress.Add(count);
        });
    }
}

}  // namespace tool
