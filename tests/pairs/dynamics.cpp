/*
 * Works in place on whole buffers, with one gain curve shared by every channel and taken from the
 * loudest of them at each moment. The compressor follows a smoothed peak level and turns it into
 * decibels of reduction, while the limiter works from the raw peaks of short blocks. Driving
 * scales the signal first and then hands it to the limiter. No state outlives a call, so a signal
 * cut into pieces would restart its gain at each cut.
 */
#include "dynamics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace pairs {

double KneeReduction(double overDb, double ratio) {
    constexpr double kKnee = 6;
    const double slope = 1 - 1 / ratio;
    if (overDb >= kKnee / 2) return slope * overDb;
    // Meets both straight parts without a step: at ratio 4 it gives 0 at -3 dB, 0.5625 dB at the
    // threshold and 2.25 dB at +3 dB, which is 0.75 * 3.
    if (overDb > -kKnee / 2)
        return slope * (overDb + kKnee / 2) * (overDb + kKnee / 2) / (2 * kKnee);
    return 0;
}

void Compressor::Run(double rate, Channels& x) const {
    constexpr size_t kStep = 64;
    const double up = 1 - std::exp(-1 / (attack * rate));
    const double down = 1 - std::exp(-1 / (release * rate));
    // The first channel sets the length, so the others must be at least as long.
    const size_t frames = x.empty() ? 0 : x[0].size();
    std::vector<double*> channels;
    for (std::vector<double>& channel : x) channels.push_back(channel.data());
    double envelope = 0, gain = std::pow(10.0, makeupDb / 20);
    for (size_t from = 0; from < frames; from += kStep) {
        const size_t to = std::min(frames, from + kStep);
        for (size_t i = from; i < to; ++i) {
            double level = 0;
            for (const double* channel : channels) level = std::max(level, std::fabs(channel[i]));
            envelope += (level > envelope ? up : down) * (level - envelope);
        }
        // The tiny offset keeps the logarithm finite in silence, where it reads -240 dB.
        const double over = 20 * std::log10(envelope + 1e-12) - thresholdDb;
        const double reduce = KneeReduction(over, ratio);
        // The gain found at the stretch's end, drawn over it from where the last left it.
        const double next = std::pow(10.0, (makeupDb - reduce) / 20);
        // Divided by the stretch's real length, so a short last one still arrives at its gain.
        const double step = (next - gain) / static_cast<double>(to - from);
        for (double* channel : channels) {
            double g = gain;
            for (size_t i = from; i < to; ++i) channel[i] *= (g += step);
        }
        gain = next;
    }
}

void Limit(double ceiling, double release, double rate, Channels& x) {
    constexpr size_t kBlock = 32;
    const size_t frames = x.empty() ? 0 : x[0].size();
    const double back = 1 - std::exp(-static_cast<double>(kBlock) / (release * rate));
    auto allowed = [&](size_t block) {
        double peak = 0;
        for (const std::vector<double>& channel : x) {
            for (size_t i = block * kBlock; i < std::min(frames, (block + 1) * kBlock); ++i) {
                peak = std::max(peak, std::fabs(channel[i]));
            }
        }
        return peak > ceiling ? ceiling / peak : 1;
    };
    // The gain at the start of each block no more than that block and the one before allow, so
    // that drawn straight from one block's start to the next it never passes either.
    const size_t blocks = (frames + kBlock - 1) / kBlock;
    double here = blocks > 0 ? allowed(0) : 1, gain = here;
    for (size_t k = 0; k < blocks; ++k) {
        // Measured before this block is scaled, and the next block is still untouched, so the
        // peaks are those of the input.
        const double next = k + 1 < blocks ? allowed(k + 1) : 1;
        // With a ceiling of 0.5 and a peak of 1 in the next block, the gain falls from 1 to 0.5
        // across this one. The third term limits only the rise, closing a fixed share of the gap
        // to 1 each block.
        const double end = std::min({here, next, gain + back * (1 - gain)});
        const size_t from = k * kBlock, to = std::min(frames, from + kBlock);
        const double step = (end - gain) / kBlock;
        for (std::vector<double>& channel : x) {
            double g = gain;
            for (size_t i = from; i < to; ++i, g += step) channel[i] *= g;
        }
        gain = end, here = next;
    }
}

void Drive(double ceiling, double driveDb, double release, double rate, Channels& x) {
    double peak = 0;
    for (const std::vector<double>& channel : x) {
        for (double v : channel) peak = std::max(peak, std::fabs(v));
    }
    // Silence has no peak to divide by and stays silent. At 6 dB the highest peak lands at about
    // twice the ceiling.
    const double gain = peak > 0 ? ceiling * std::pow(10.0, driveDb / 20) / peak : 0;
    for (std::vector<double>& channel : x) {
        for (double& v : channel) v *= gain;
    }
    Limit(ceiling, release, rate, x);
}

}  // namespace pairs
