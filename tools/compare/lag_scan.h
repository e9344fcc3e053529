// Where a stretch of SENT lines up best in RECEIVED, searched over a range of RECEIVED positions
// a block at a time, so that memory stays the same whatever the reach: the magnitudes of the
// correlations of a few SENT channels with a few RECEIVED channels, summed, with the highest
// placed between samples and any other peak nearly as high outside its lobe remembered.
#pragma once

#include <cstdint>
#include <vector>

#include "compare/recording.h"

namespace tool {

struct LagScan {
    bool found = false;
    int64_t index = 0;    // the RECEIVED position, whole, where the stretch's first sample lines up
    double position = 0;  // the same between samples
    double value = 0;     // the summed correlation there
    bool ambiguous = false;
    // Where ambiguous, the other maxima nearly as high, outside the highest's lobe: the
    // placements a SENT that repeats itself after a while (a drum loop's bars) may have instead.
    std::vector<int64_t> others;
};

// `stretch` holds the SENT channels searched with, all of one length at RECEIVED's rate;
// `channels` the RECEIVED channels (from 0). Positions [first, last] are searched. Where other
// peaks stand as high as the highest (a periodic SENT), the one nearest `prefer` is taken: a
// period's latency is known only up to whole periods, and the smallest is the likeliest.
LagScan ScanLags(const Planar& stretch, Recording& received, const std::vector<uint32_t>& channels,
                 int64_t first, int64_t last, int64_t prefer);

}  // namespace tool
