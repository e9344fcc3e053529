// What is left of RECEIVED once SENT, lined up and through each channel's fitted filter, is
// taken from it: its floor (the median block), the SNR, and the spans that stand out of it:
// dropouts where RECEIVED falls silent while SENT has sound, glitches and clicks where the
// residual departs well above its floor and above what the filter leaves of fast changes.
#pragma once

#include <cstdint>
#include <vector>

#include "compare/comparison.h"
#include "compare/recording.h"

namespace tool {

// SENT's frames [first, end).
struct FrameRange {
    int64_t first;
    int64_t end;
};

// Fills in `result`'s channels' SNR, its SNR, dropouts and glitches; `result` holds the
// alignment. Returns the stretches where some channel of RECEIVED does not carry SENT through
// its filter at all: where, at the gain most of the file agrees on, the residual stands near the
// signal's own level and far above the channel's steady departure. The filters were fitted to
// those stretches too, and are the truer without them.
std::vector<FrameRange> JudgeResidual(Recording& sent, Recording& received, const Filters& filters,
                                      Comparison& result, const ProgressSink& progress = {});

}  // namespace tool
