// The peak of a cross-correlation, placed between its samples: the piece both the latency search
// and the drift follower place RECEIVED with.
#pragma once

#include <cstddef>
#include <vector>

#include "compare/recording.h"

namespace tool {

struct Peak {
    size_t index = 0;     // the highest sample
    double position = 0;  // where the peak stands between samples
    double value = 0;
};

// The highest value within [from, to), placed to a ten-thousandth of a sample.
Peak HighestPeak(const std::vector<double>& values, size_t from, size_t to);

double Energy(const std::vector<double>& x);

// SENT's frames [first, first + frames) at `outRate`: the whole stretch through the resampler,
// unchanged when the rates are alike.
Planar StretchAtRate(Recording& sent, int64_t first, size_t frames, double outRate);

}  // namespace tool
