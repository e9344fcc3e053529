// What the checks of the held-out kinds of material measure them by: the peak, the level of
// a stretch at a time, and one side or the two together through a low-pass.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "biquad.h"
#include "material.h"

namespace measures {

inline double PeakDb(const pairs::Audio& audio) {
    double peak = 0;
    for (const std::vector<double>& channel : audio.channels) {
        for (double x : channel) peak = std::max(peak, std::fabs(x));
    }
    return 20 * std::log10(peak);
}

// The RMS of both sides together, dB.
inline double RmsDb(const pairs::Audio& audio) {
    double sum = 0;
    for (const std::vector<double>& channel : audio.channels) {
        for (double x : channel) sum += x * x;
    }
    return 10 * std::log10(sum / static_cast<double>(2 * audio.Frames()) + 1e-30);
}

// The level, dB, of each `seconds` of `x` one after another.
inline std::vector<double> LevelsDb(const std::vector<double>& x, double seconds, double rate) {
    const size_t window = static_cast<size_t>(seconds * rate);
    std::vector<double> levels;
    for (size_t from = 0; from + window <= x.size(); from += window) {
        double sum = 0;
        for (size_t i = from; i < from + window; ++i) sum += x[i] * x[i];
        levels.push_back(10 * std::log10(sum / static_cast<double>(window) + 1e-30));
    }
    return levels;
}

// Half the sum of the sides, or half their difference, through a fourth-order low-pass at `hz`.
inline std::vector<double> MidOrSide(const pairs::Audio& audio, bool side, double hz) {
    std::vector<double> x(audio.Frames());
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = 0.5 * (audio.channels[0][i] + (side ? -1 : 1) * audio.channels[1][i]);
    }
    pairs::Butterworth4(pairs::Biquad::Kind::kLowPass, hz, audio.rate, x);
    return x;
}

inline double Energy(const std::vector<double>& x) {
    double sum = 0;
    for (double v : x) sum += v * v;
    return sum;
}

// The correlation of `a` and `b`.
inline double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) ab += a[i] * b[i], aa += a[i] * a[i], bb += b[i] * b[i];
    return ab / std::sqrt(aa * bb + 1e-300);
}

}  // namespace measures
