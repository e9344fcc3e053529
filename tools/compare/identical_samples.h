// Whether RECEIVED holds SENT unchanged: at a whole-sample latency, each RECEIVED channel's
// samples equal to the last bit those of the SENT channel it carries, wherever both have frames.
// Such a pair leaves no residual, and an SNR of it would only measure the fit's rounding.
#pragma once

#include "compare/comparison.h"
#include "compare/recording.h"

namespace tool {

// Marks each channel of `comparison` that is identical sample for sample, and the comparison
// itself where every channel is; reads the files once more only while some channel still is.
void MarkIdenticalSamples(Recording& sent, Recording& received, Comparison& comparison,
                          const ProgressSink& progress);

}  // namespace tool
