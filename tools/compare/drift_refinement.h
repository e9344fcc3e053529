// The clock's drift made exact by the fitted pair itself. The latency track places blocks of SENT
// one by one, and where the channel filters, each block's lag is the filter's delay at the
// frequencies that block holds: as the material's spectrum changes along the file, the track's
// slope follows it as well as the clocks. Through the fitted filter the channel's delay is the
// model's own, and what a drift left over does is a timing error growing along the file: the
// residual is that error times SENT's slope there. A least-squares line through the timing
// error, from every frame the fit reads, is the drift still left.
#pragma once

#include "compare/comparison.h"
#include "compare/recording.h"
#include "compare/residual_judge.h"

namespace tool {

struct DriftLeft {
    // RECEIVED's timeline, for SENT's frame t, stands `slope * (t - pivot)` frames late where
    // the drift is taken as it stands: positive where RECEIVED's clock runs faster than that.
    double slope = 0;
    double pivot = 0;
    // The residual's energy against RECEIVED's at this alignment, through these filters.
    double left = 0;
};

DriftLeft MeasureDriftLeft(Recording& sent, Recording& received, const Filters& filters,
                           const Comparison& result);

}  // namespace tool
