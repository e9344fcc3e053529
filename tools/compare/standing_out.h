// A second look at each click and glitch, against the residual right around it. Where the fitted
// filter errs, it errs where SENT changes fast (an onset, a tone's end, the kink where one tone
// becomes the next, a burst of the highest frequencies the file otherwise lacks), and the error
// rings on for as long as the filter's or the resampler's own response lasts: a few milliseconds
// in which the residual rises and falls with it. The judge's level around a block is the median
// of the 10 ms chunks within 100 ms, which lies in the steady sound or the silence either side
// and knows nothing of that ringing. Damage stands out of it: a click, garbage, a byte swap or
// other material stands far above the residual of the 20 ms either side.
#pragma once

#include <vector>

#include "compare/comparison.h"
#include "compare/recording.h"
#include "compare/residual_judge.h"

namespace tool {

// Drops from `result` the clicks and glitches that stand less than kStandsOut above the residual
// within kAsideSeconds either side of them, and says so in its decisions. Departures within
// `departed` (RECEIVED departing from SENT altogether, which the chunk model judged already) and
// beside a dropout keep their verdict: there what is around is no reference.
void KeepWhatStandsOut(Recording& sent, Recording& received, const Filters& filters,
                       const std::vector<FrameRange>& departed, Comparison& result);

}  // namespace tool
