// The channel's filter a latency track is followed through. Where the channel filters, a block of
// SENT alone is placed by the filter's delay at the frequencies that block holds: a high-pass
// delays a bass line by a millisecond and a cymbal by nothing, so a track of blocks wanders with
// the material and its slope reads a drift the clocks do not have. Through the channel's own
// filter every block stands where the channel's one delay puts it. The filter is fitted over a
// second of the pair as a first track lined it up: a second, so that a drift that track misread
// smears the fit little; the second where SENT's spectrum is broadest, so that the fit tells the
// filter at every frequency a later block may hold, not only at one tone's.
#pragma once

#include <optional>

#include "compare/comparison.h"
#include "compare/latency_search.h"
#include "compare/recording.h"
#include "compare/residual_judge.h"

namespace tool {

struct ChannelThrough {
    Filter filter;
    // The latency to follow from, as a Placement gives it: the delay of the filter's largest
    // tap, which the filter is moved to hold at its centre.
    double latency;
    double fromSeconds;  // the second it was fitted over
};

// The filter of the pair the track follows (TrackedPair), along `aligned`, whose track placed
// `blocksPlaced` blocks; none where a short filter alone explains that pair, as a delay, a gain
// and a smooth response move every block alike.
std::optional<ChannelThrough> ChannelFilterToFollow(Recording& sent, Recording& received,
                                                    const Comparison& aligned,
                                                    const Placement& placement,
                                                    size_t blocksPlaced);

}  // namespace tool
