// Where a dropout begins and ends, to the sample: the residual judge sees RECEIVED through the
// resampler that lines it up, whose filter smears a sudden silence by a fraction of a
// millisecond, and blocks of a quarter of one. RECEIVED itself, read around each event the
// judge found, shows the silent run exactly; an event within one is that dropout, and the
// events at its edges are the edges.
#pragma once

#include "compare/comparison.h"
#include "compare/recording.h"

namespace tool {

void PlaceDropouts(Recording& sent, Recording& received, Comparison& result);

}  // namespace tool
