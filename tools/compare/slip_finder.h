// Slips of RECEIVED's timeline too short for the latency track to call a jump: a few frames lost or
// played again. The track places blocks of SENT as they are, and where the channel filters, each
// block stands at the filter's delay for what it holds, a few samples from its neighbours; so it
// calls no step under a few dozen frames a jump, and a line through a slip of a few frames takes
// it for a little drift. An intact channel is explained along one alignment all along: a slip is
// a step of the blocks where two alignments a whole number of frames apart, one before it and
// one after, explain RECEIVED clearly better than any one does, each through one short filter
// fitted to the stretch around it, or than the pair's own fitted filters do.
#pragma once

#include <vector>

#include "compare/comparison.h"
#include "compare/latency_track.h"
#include "compare/recording.h"
#include "compare/residual_judge.h"

namespace tool {

// `track` with a segment boundary and a jump wherever the fitted pair in `result` shows a slip,
// its lines refitted to the blocks on either side; the decisions taken, in `decisions`. False,
// with `track` untouched, where there is none.
bool FindSlips(Recording& sent, Recording& received, const Filters& filters,
               const Comparison& result, LatencyTrack& track, std::vector<Decision>& decisions);

}  // namespace tool
