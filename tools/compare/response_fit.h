// What the channel does to each SENT channel on its way into RECEIVED, as a short filter fitted
// by least squares over the whole aligned pair: gain, polarity and a smooth response in one.
#pragma once

#include <vector>

#include "compare/comparison.h"
#include "compare/recording.h"
#include "compare/residual_judge.h"

namespace tool {

// A filter for each of `result`'s channels, whose polarity, gain at 1 kHz and response at
// kBandHz it fills in; `result` holds the alignment. SENT's frames within `leftOut` are not
// fitted to: where RECEIVED does not carry SENT, a least-squares fit would shrink its gain and
// bend its response towards the damage, and then take a share of the damage for the channel's.
Filters FitResponses(Recording& sent, Recording& received, Comparison& result,
                     const ProgressSink& progress = {},
                     const std::vector<FrameRange>& leftOut = {});

// The stretches of the segments the short fit reads: every segment whole, or of a long file a
// minute of the seconds where the latency track placed SENT, spread over it.
std::vector<Segment> FitStretches(const Comparison& result, double rate);

// The part of RECEIVED's energy the short filter alone leaves unexplained along `result`'s
// alignment: which of two alignments is the truer.
double ShortFitLeft(Recording& sent, Recording& received, const Comparison& result);

}  // namespace tool
