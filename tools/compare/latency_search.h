// Where SENT stands in RECEIVED: the first stretch of SENT with sound, correlated with RECEIVED
// over the reach the user allows, every channel pair at once, so that swapped and inverted
// channels line up as well as straight ones. It also says which SENT channel each RECEIVED
// channel carries, and which SENT channels are too alike to be told apart.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "compare/comparison.h"
#include "compare/recording.h"

namespace tool {

struct Placement {
    bool found = false;
    std::string problem;     // why nothing was placed
    bool ambiguous = false;  // SENT too periodic to place
    // Where ambiguous, the latencies of other placements nearly as good, best first.
    std::vector<double> alternatives;
    double latency = 0;    // RECEIVED position of SENT's first sample
    double locatedAt = 0;  // the SENT frame the search lined up best: its stretch's middle
    // RECEIVED's clock against SENT's less one, as searched with the lag, and how far it may be
    // from that: where it was not searched, the whole drift the settings allow.
    double drift = 0;
    double driftDoubt = 0;
    // Where it was searched, the least difference of drift the search can tell; else 0.
    double driftStep = 0;
    // Where a drift was taken, the placement the stretch has at one clock, the drift unknown: it
    // is followed instead where the track does not bear the drift out.
    std::vector<Placement> atOneClock;
    std::vector<ChannelMatch> channels;
    std::vector<std::pair<uint32_t, uint32_t>> alike;  // SENT channels that look the same
};

// `sound` is SENT's first frame with sound.
Placement SearchLatency(Recording& sent, Recording& received, const CompareSettings& settings,
                        int64_t sound);

// Of `channels`, the pair that correlates best.
ChannelMatch BestMatch(const std::vector<ChannelMatch>& channels);

// What the search placed, in words, for the decisions.
std::string Described(const Placement& placement);

// Where no alignment is found at RECEIVED's own rate: the common rate, other than its header's,
// at which RECEIVED carries SENT clearly (a recorder's header written for another rate than the
// one it ran at), or 0 for none. RECEIVED is left at its header's rate.
double RateReceivedPlaysAt(Recording& sent, Recording& received, const CompareSettings& settings,
                           int64_t sound);

// A sample counts as sound above this, in full scale (-60 dBFS).
constexpr double kSoundLevel = 1e-3;

// The first frame where any channel has sound, or -1 for a silent file.
int64_t FirstSound(Recording& file);

}  // namespace tool
