// A SENT that repeats itself (a steady sine, a held note) lines up with RECEIVED as well a whole
// period either way, everywhere but where its sound starts and ends: there only the true
// placement has RECEIVED start and end with it. So the periods are counted at the edges.
#pragma once

#include "compare/comparison.h"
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

// Of `shifts` (RECEIVED samples to add to `latency`, where the first search placed SENT's first
// sample) and none, the one whose placement leaves clearly least around SENT's edges: of a SENT
// that repeats itself after a while, as a drum loop does bar after bar, the first search may take
// any repetition.
EdgePlacement PlaceAmong(Recording& sent, Recording& received,
                         const std::vector<ChannelMatch>& channels, double latency,
                         const std::vector<double>& shifts);

}  // namespace tool
