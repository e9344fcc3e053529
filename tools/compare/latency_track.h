// Where SENT stands in RECEIVED all along the file: a block of SENT every 40 ms placed near where
// the one before stood, each to a fraction of a sample; where that walked, as a tone sequence
// placed tone by tone a period off does, near the line all its blocks agree on (track_anchor.h).
// From the track come the clock's drift (its slope), its wander (its largest departure from its
// line) and the jumps of RECEIVED's timeline: a stretch lost (a skip), played again (a repeat)
// or silence put in (a gap), each a step in the track, placed to the frame by which of the two
// alignments explains RECEIVED there. Between the jumps lie the segments RECEIVED is lined up
// with SENT along.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compare/comparison.h"
#include "compare/latency_search.h"
#include "compare/recording.h"
#include "compare/residual_judge.h"

namespace tool {

// A block of SENT the track placed: the SENT frame at its middle, and the RECEIVED position that
// frame stands at.
struct PlacedBlock {
    double sent;
    double position;
};

struct LatencyTrack {
    double drift = 0;          // RECEIVED's clock runs 1 + drift times SENT's
    double wanderSamples = 0;  // the track's largest departure from its line
    // Lined up along the whole file at one lag no other explains as well: placed, whatever
    // the first search found.
    bool anchored = false;
    std::vector<Segment> segments;
    std::vector<TimelineJump> jumps;
    std::vector<TrackPoint> perSecond;
    std::vector<PlacedBlock> placed;  // in SENT's order
    // The drift the first search's stretch lined up along, and the least difference of drift it
    // tells: 0 where it searched none.
    double searchedDrift = 0;
    double searchedDriftStep = 0;
};

// A file too short to follow keeps the placement's latency, one segment and no drift. A SENT
// too periodic to place is followed along one line, its jumps its own repetitions. Given
// `through`, the filter fitted to the pair the track follows (TrackedPair), SENT is followed
// through it: where the channel filters, a block alone is placed by the filter's delay at the
// frequencies it holds, and through the filter every block at the channel's one delay.
LatencyTrack FollowLatency(Recording& sent, Recording& received, const CompareSettings& settings,
                           const Placement& placement, const Filter* through = nullptr);

// The track along `placement`. The drift searched with the lag is the line the search's stretch
// lines up best along; through a filter that delays each tone of a sequence by its own phase,
// that may be a line through the tones' delays rather than the clocks'. Where the track does not
// bear it out, the stretch's place at one clock is followed instead, the drift unknown, and
// `placement` becomes that; the choice is told in `decisions`.
LatencyTrack FollowPlacement(Recording& sent, Recording& received, const CompareSettings& settings,
                             Placement& placement, std::vector<Decision>& decisions);

// The channels the track follows: of the placement's pairs, the best correlated.
ChannelMatch TrackedPair(const Placement& placement);

// No drift and whole samples of delay, where the track is within a twentieth of a sample of
// that all along: on a synchronous bus both ends run on one clock.
void SnapToOneClock(Recording& sent, Recording& received, LatencyTrack& track);

}  // namespace tool
