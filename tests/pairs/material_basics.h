// What most kinds of material are drawn and measured with: the envelope of a syllable or a tone,
// and the level of a stretch of sound.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace pairs {

constexpr double kPi = 3.14159265358979323846;

// A syllable's envelope: a quick rise, a hold, a fall.
inline double Envelope(double t, double length, double rise, double fall) {
    if (t < 0 || t >= length) return 0;
    return std::min({1.0, t / rise, (length - t) / fall});
}

// The mean square of `x`, over its samples that are not digital silence when `soundOnly`.
inline double MeanSquare(const std::vector<double>& x, bool soundOnly) {
    double sum = 0;
    size_t count = 0;
    for (double v : x) {
        if (soundOnly && v == 0) continue;
        sum += v * v;
        ++count;
    }
    return count == 0 ? 0 : sum / static_cast<double>(count);
}

}  // namespace pairs
