#include "compare/drift_refinement.h"

#include <vector>

#include "compare/aligned_stream.h"
#include "compare/response_fit.h"
#include "signal/block_filter.h"

namespace tool {
namespace {

// SENT's slope by a central difference of 8th order: true to within a hundredth up to a third of
// the rate, where the material has most of its energy, and a good deal less above; the slope
// only weighs each frame, and a line fitted to a timing error a little mis-weighed is still
// the line.
constexpr double kSlope[] = {4.0 / 5, -1.0 / 5, 4.0 / 105, -1.0 / 280};
constexpr size_t kReach = sizeof kSlope / sizeof kSlope[0];

void Differentiate(const std::vector<double>& x, std::vector<double>& slope) {
    slope.assign(x.size(), 0.0);
    for (size_t t = kReach; t + kReach < x.size(); ++t) {
        double sum = 0;
        for (size_t k = 0; k < kReach; ++k) sum += kSlope[k] * (x[t + k + 1] - x[t - k - 1]);
        slope[t] = sum;
    }
}

// The residual and the slope are both smoothed before the line is fitted, by two running means of
// kSmoothed frames in turn (a low-pass whose first null is at a twelfth of the rate): the timing
// error's first-order effect holds where the error is small against the period, and a drift of
// tens of ppm moves the ends of a long file by a good part of a period at the top of the band.
constexpr size_t kSmoothed = 12;

// Two running means of kSmoothed frames over x in place; the first 2 * kSmoothed frames are
// left incomplete.
void Smooth(std::vector<double>& x, size_t frames) {
    for (int pass = 0; pass < 2; ++pass) {
        double sum = 0;
        std::vector<double> in(x.begin(), x.begin() + static_cast<long>(frames));
        for (size_t t = 0; t < frames; ++t) {
            sum += in[t];
            if (t >= kSmoothed) sum -= in[t - kSmoothed];
            x[t] = sum / kSmoothed;
        }
    }
}

}  // namespace

DriftLeft MeasureDriftLeft(Recording& sent, Recording& received, const Filters& filters,
                           const Comparison& result) {
    DriftLeft drift;
    drift.pivot = static_cast<double>(result.firstFrame + result.endFrame) / 2;
    const size_t channels = result.channels.size();
    std::vector<BlockFilter> through, sloped;
    for (const Filter& filter : filters) {
        through.emplace_back(filter.taps, filter.centre);
        sloped.emplace_back(filter.taps, filter.centre);
    }
    // The least-squares line e = (a + b tau) y' through the residual e, where y' is the slope
    // of SENT through the filter and tau a frame's distance from the pivot.
    double s0 = 0, s1 = 0, s2 = 0, e0 = 0, e1 = 0, left = 0, all = 0;
    std::vector<double> fitted, slope, slopeFitted, residual;
    for (const Segment& segment : FitStretches(result, sent.Rate())) {
        double at = static_cast<double>(segment.first);
        AlignedStream stream = StreamOf(sent, received, result, segment);
        stream.Run([&](const Planar& s, const Planar& r, size_t frames, size_t margin) {
            for (size_t j = 0; j < channels; ++j) {
                through[j].Apply(s[j], frames, margin, fitted);
                residual.resize(frames);
                Differentiate(s[j], slope);
                sloped[j].Apply(slope, frames, margin, slopeFitted);
                for (size_t t = 0; t < frames; ++t) {
                    const double e = r[j][t] - fitted[t];
                    left += e * e;
                    all += r[j][t] * r[j][t];
                    residual[t] = e;
                }
                Smooth(residual, frames);
                Smooth(slopeFitted, frames);
                double b0 = 0, b1 = 0, b2 = 0, c0 = 0, c1 = 0;
                for (size_t t = 2 * kSmoothed; t < frames; ++t) {
                    const double tau = at + static_cast<double>(t) - drift.pivot;
                    const double d = slopeFitted[t], e = residual[t];
                    const double w = d * d;
                    b0 += w;
                    b1 += tau * w;
                    b2 += tau * tau * w;
                    c0 += e * d;
                    c1 += tau * e * d;
                }
                s0 += b0;
                s1 += b1;
                s2 += b2;
                e0 += c0;
                e1 += c1;
            }
            at += static_cast<double>(frames);
        });
    }
    const double determinant = s0 * s2 - s1 * s1;
    if (determinant > 0) drift.slope = (s0 * e1 - s1 * e0) / determinant;
    drift.left = all > 0 ? left / all : 0;
    return drift;
}

}  // namespace tool
