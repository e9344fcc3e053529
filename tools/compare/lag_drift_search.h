// Where a long stretch of SENT stands in RECEIVED and how fast RECEIVED's clock runs against it,
// searched together. A clock off by a thousandth moves the lag over a 4 s stretch by 192
// samples, so the stretch correlated as a whole has no peak at one lag but a smear, and a tone
// sequence's smear peaks a period or more from where any tone lines up. Cut into short blocks,
// each correlated on its own, the stretch lines up again wherever the blocks' lags follow one
// line: the sum of each block's correlation at that line's lag for it is the stretch's
// correlation at that lag and drift. Only the true line lines every tone up at once, whatever
// their periods.
#pragma once

#include <cstdint>
#include <vector>

#include "compare/recording.h"

namespace tool {

struct LagDrift {
    bool found = false;
    // RECEIVED's position of the stretch's middle, and RECEIVED's clock against the stretch's
    // rate less one.
    double middle = 0;
    double drift = 0;
    double value = 0;         // the summed correlation there
    double valueNoDrift = 0;  // the highest the sum reaches with no drift
};

// `stretch` is one SENT channel at RECEIVED's rate, its first sample believed at RECEIVED's
// `near` to within `reach` samples either way; RECEIVED's `channel` (from 0) is searched with
// it, for drifts up to `mostDrift` either way.
LagDrift SearchLagAndDrift(const std::vector<double>& stretch, Recording& received,
                           uint32_t channel, double near, double reach, double mostDrift);

// The drift between two lines the search weighs for a stretch of `samples`: drifts closer than
// this it cannot tell apart.
double DriftStep(size_t samples);

}  // namespace tool
