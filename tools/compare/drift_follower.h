// How RECEIVED's clock runs against SENT's: windows spread over the file, each placed near where
// the line through those before puts it, and the least-squares line through them all. Windows
// far off the line say RECEIVED's timing jumps there.
#pragma once

#include <vector>

#include "compare/comparison.h"
#include "compare/latency_search.h"
#include "compare/recording.h"

namespace tool {

struct DriftLine {
    double latency = 0;       // RECEIVED position of SENT's first sample, on the line
    double drift = 0;         // RECEIVED's clock runs 1 + drift times SENT's
    std::vector<Span> jumps;  // windows whose timing departs from the line
};

// A file too short to follow keeps the placement's latency and no drift.
DriftLine FollowDrift(Recording& sent, Recording& received, const CompareSettings& settings,
                      const Placement& placement);

}  // namespace tool
