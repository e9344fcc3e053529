// Where the residual judge does not judge a block: near an edge between segments and near
// either end of SENT, the residual is what the resamplers ring with, not damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compare/comparison.h"

namespace tool {

// Whether the block of `frames` from SENT's frame `at` lies near an edge between `segments`;
// `rate` is SENT's.
bool NearJump(const std::vector<Segment>& segments, double rate, size_t at, size_t frames);

// Whether the block of `frames` from SENT's frame `at` lies near SENT's first or last frame, of
// `sentFrames` at `rate`.
bool NearFileEdge(uint64_t sentFrames, double rate, size_t at, size_t frames);

}  // namespace tool
