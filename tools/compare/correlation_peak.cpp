#include "compare/correlation_peak.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "signal/resampler.h"
#include "util/numbers.h"

namespace tool {
namespace {

// Correlation samples on either side that place the peak between two of them.
constexpr long kBetweenReach = 24;

// A whole segment from one rate to another, off line.
std::vector<double> ResampleSegment(const std::vector<double>& in, double inRate, double outRate) {
    ResamplerSettings settings;
    settings.inRate = inRate;
    settings.outRate = outRate;
    Resampler resampler(settings, 1);
    std::vector<float> input(in.begin(), in.end());
    std::vector<float> made(static_cast<size_t>(resampler.OutputFrames(input.size())));
    const float* from = input.data();
    float* to = made.data();
    size_t got = 0;
    for (size_t used = 0; used < input.size() && got < made.size();) {
        Resampled step = resampler.Process(&from, input.size() - used, &to, made.size() - got);
        used += step.inputFrames;
        got += step.outputFrames;
        from += step.inputFrames;
        to += step.outputFrames;
    }
    while (got < made.size()) {
        size_t drained = resampler.Process(nullptr, 0, &to, made.size() - got).outputFrames;
        if (drained == 0) break;
        got += drained;
        to += drained;
    }
    made.resize(got);
    return std::vector<double>(made.begin(), made.end());
}

// The correlation between its samples: a sum of sincs, windowed, as the correlation of two
// band-limited signals is itself band-limited. sin(pi (x - k)) is sin(pi x) with k's sign, and
// the window's cosine of x - k comes from x's and k's: three sines for the whole sum, not a
// hundred.
double Between(const std::vector<double>& values, size_t index, double x) {
    constexpr size_t kTerms = 2 * kBetweenReach + 1;
    static const auto angles = [] {
        std::array<std::pair<double, double>, kTerms> a{};
        for (long k = -kBetweenReach; k <= kBetweenReach; ++k) {
            const double b = kPi * static_cast<double>(k) / (kBetweenReach + 1);
            a[static_cast<size_t>(k + kBetweenReach)] = {std::cos(b), std::sin(b)};
        }
        return a;
    }();
    const double sinX = std::sin(kPi * x);
    const double a = kPi * x / (kBetweenReach + 1);
    const double cosA = std::cos(a), sinA = std::sin(a);
    double sum = 0;
    for (long k = -kBetweenReach; k <= kBetweenReach; ++k) {
        long at = static_cast<long>(index) + k;
        if (at < 0 || at >= static_cast<long>(values.size())) continue;
        double d = x - static_cast<double>(k);
        const double sign = (k & 1) != 0 ? -1 : 1;
        double sinc = std::fabs(d) < 1e-12 ? 1 : sign * sinX / (kPi * d);
        const auto& [cosB, sinB] = angles[static_cast<size_t>(k + kBetweenReach)];
        double window = 0.5 + 0.5 * (cosA * cosB + sinA * sinB);
        sum += values[static_cast<size_t>(at)] * sinc * window;
    }
    return sum;
}

}  // namespace

Peak HighestPeak(const std::vector<double>& values, size_t from, size_t to) {
    Peak peak;
    peak.value = -1e300;
    for (size_t i = from; i < to && i < values.size(); ++i) {
        if (values[i] > peak.value) {
            peak.value = values[i];
            peak.index = i;
        }
    }
    // Between the samples, on the band-limited correlation itself: a parabola through three
    // samples is off by a tenth of a sample for music's high frequencies, and a clock's drift is
    // a few hundredths of a sample from one end of a file to the other. First a quarter-sample
    // grid over the sample either side, then a golden-section search around its best, where the
    // peak is single, to a ten-thousandth of a sample.
    double best = 0;
    double bestValue = peak.value;
    constexpr double kGrid = 0.25;
    for (int k = -4; k <= 4; ++k) {
        const double x = k * kGrid;
        const double v = Between(values, peak.index, x);
        if (v > bestValue) {
            bestValue = v;
            best = x;
        }
    }
    constexpr double kGolden = 0.6180339887498949;
    double low = std::max(-1.0, best - kGrid), high = std::min(1.0, best + kGrid);
    double left = high - kGolden * (high - low), right = low + kGolden * (high - low);
    double leftValue = Between(values, peak.index, left);
    double rightValue = Between(values, peak.index, right);
    while (high - low > 2e-4) {
        if (leftValue >= rightValue) {
            high = right;
            right = left;
            rightValue = leftValue;
            left = high - kGolden * (high - low);
            leftValue = Between(values, peak.index, left);
        } else {
            low = left;
            left = right;
            leftValue = rightValue;
            right = low + kGolden * (high - low);
            rightValue = Between(values, peak.index, right);
        }
    }
    const double found = leftValue >= rightValue ? left : right;
    if (std::max(leftValue, rightValue) > bestValue) best = found;
    peak.position = static_cast<double>(peak.index) + best;
    return peak;
}

double Energy(const std::vector<double>& x) {
    double sum = 0;
    for (double v : x) sum += v * v;
    return sum;
}

std::vector<double> Differences(const std::vector<double>& x) {
    std::vector<double> d(x.size() > 0 ? x.size() - 1 : 0);
    for (size_t i = 0; i + 1 < x.size(); ++i) d[i] = x[i + 1] - x[i];
    return d;
}

std::vector<double> DifferencesUnless(bool plain, const std::vector<double>& x) {
    if (!plain) return Differences(x);
    return x.size() > 1 ? std::vector<double>(x.begin() + 1, x.end()) : std::vector<double>();
}

std::vector<double> Coefficients(const std::vector<double>& c, const std::vector<double>& a,
                                 const std::vector<double>& b, double leastHeard) {
    const double aEnergy = Energy(a);
    std::vector<double> coefficient(c.size(), 0.0);
    double bEnergy = 0;
    for (size_t t = 0; t < a.size(); ++t) bEnergy += b[t] * b[t];
    for (size_t l = 0; l < c.size(); ++l) {
        if (bEnergy > leastHeard * aEnergy) coefficient[l] = c[l] / std::sqrt(aEnergy * bEnergy);
        if (l + 1 < c.size()) bEnergy += b[l + a.size()] * b[l + a.size()] - b[l] * b[l];
    }
    return coefficient;
}

Planar StretchAtRate(Recording& sent, int64_t first, size_t frames, double outRate) {
    Planar planar;
    sent.Read(first, frames, planar);
    if (outRate == sent.Rate()) return planar;
    for (std::vector<double>& channel : planar) {
        channel = ResampleSegment(channel, sent.Rate(), outRate);
    }
    return planar;
}

}  // namespace tool
