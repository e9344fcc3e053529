// A SENT that repeats itself (a steady sine, a held note) lines up with RECEIVED as well a whole
// period either way, everywhere but where its sound starts and ends: there only the true
// placement has RECEIVED start and end with it. So the periods are counted at the edges.
#pragma once

#include "compare/comparison.h"
#include "compare/latency_search.h"
#include "compare/latency_track.h"
#include "compare/recording.h"

namespace tool {

struct EdgePlacement {
    bool placed = false;    // the best count of periods explains RECEIVED clearly best
    double shift = 0;       // RECEIVED samples to add to every segment's latency
    bool periodic = false;  // SENT repeats itself within a short period
};

// For a track of one segment; `channels` says which SENT channel each RECEIVED one carries.
EdgePlacement PlaceByEdges(Recording& sent, Recording& received,
                           const std::vector<ChannelMatch>& channels, const LatencyTrack& track,
                           double reachSeconds);

// Of a SENT that repeats itself only after a while (a drum loop, bar after bar), the first
// search's stretch lines up nearly as well at another repetition: of the placements the search
// found nearly as good (`placement.alternatives`), the one whose edges explain RECEIVED clearly
// best, and `track` followed again from it where that is another. `result` is then no longer
// ambiguous, and says so among its decisions.
void FollowAnotherPlacement(Recording& sent, Recording& received, const CompareSettings& settings,
                            const Placement& placement, Comparison& result, LatencyTrack& track);

}  // namespace tool
