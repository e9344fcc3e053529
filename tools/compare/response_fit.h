// What the channel does to each SENT channel on its way into RECEIVED, as a short filter fitted
// by least squares over the whole aligned pair: gain, polarity and a smooth response in one.
#pragma once

#include "compare/comparison.h"
#include "compare/recording.h"
#include "compare/residual_judge.h"

namespace tool {

// A filter for each of `result`'s channels, whose polarity, gain at 1 kHz and response at
// kBandHz it fills in; `result` holds the alignment.
Filters FitResponses(Recording& sent, Recording& received, Comparison& result,
                     const ProgressSink& progress = {});

// The part of RECEIVED's energy the short filter alone leaves unexplained along `result`'s
// alignment: which of two alignments is the truer.
double ShortFitLeft(Recording& sent, Recording& received, const Comparison& result);

}  // namespace tool
