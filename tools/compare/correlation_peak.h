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

// The first difference of x from its second sample on: it flattens the spectrum of programme
// material, whose lows would otherwise make a correlation peak broad.
std::vector<double> Differences(const std::vector<double>& x);
// Differences(x), or, `plain`, x itself from its second sample on: as many samples either way.
// SENT through the channel's filter stands as RECEIVED does, and its differences would weigh most
// the band where the channel passes nothing but noise.
std::vector<double> DifferencesUnless(bool plain, const std::vector<double>& x);

// Each lag's correlation coefficient from `c`, c[l] the sum of a[t] b[l + t] over a's length:
// against a's energy and b's over the stretch lag l lines up with, as at a sound's onset the raw
// product grows with the lags that take in more of it. 0 where b holds less than `leastHeard`
// of a's energy there: its rounding alone would look like a match.
std::vector<double> Coefficients(const std::vector<double>& c, const std::vector<double>& a,
                                 const std::vector<double>& b, double leastHeard);

// SENT's frames [first, first + frames) at `outRate`: the whole stretch through the resampler,
// unchanged when the rates are alike.
Planar StretchAtRate(Recording& sent, int64_t first, size_t frames, double outRate);

}  // namespace tool
