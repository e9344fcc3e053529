// The residual's level and the SNR along the file, for the report and the picture: a point every
// few of the residual judge's chunks, as many to a point as keep the points to
// Comparison::kMostLevelPoints.
#pragma once

#include <cstddef>
#include <vector>

#include "compare/comparison.h"

namespace tool {

// Fills `result`'s levelSeconds, residualDb and snrAlongDb from each channel's chunks' mean
// squares of the residual and of SENT through the filter, each chunk `chunkFrames` at `rate`; a
// point has sound where SENT through the filter stands above `sound[channel]`, per sample.
void LevelsAlong(const std::vector<std::vector<float>>& residual,
                 const std::vector<std::vector<float>>& expected, const std::vector<double>& sound,
                 size_t chunkFrames, double rate, Comparison& result);

}  // namespace tool
