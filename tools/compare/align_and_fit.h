// The pair lined up along a latency track and fitted: the segments cut to what RECEIVED covers,
// the channels mapped along the file, each channel's response fitted, and the drift the fit still
// shows taken out of the track.
#pragma once

#include "compare/comparison.h"
#include "compare/latency_track.h"
#include "compare/recording.h"

namespace tool {

// `unaligned` lined up along `track` (on one clock where that explains RECEIVED better than a
// small drift), its channels mapped along the file, fitted and its drift refined: `result`, with
// `filters` fitted to it. False, with `result` saying why, where RECEIVED covers none of SENT.
bool AlignAndFit(Recording& sent, Recording& received, const CompareSettings& settings,
                 const Comparison& unaligned, LatencyTrack& track, Comparison& result,
                 Filters& filters);

}  // namespace tool
