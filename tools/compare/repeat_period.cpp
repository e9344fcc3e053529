/*
 * Finds where a recording's sound ends and whether a stretch of it repeats at a short lag. The
 * first search walks back from the end in blocks of about a second, so a short silent tail costs
 * little reading. The second compares a fixed window with itself at growing lags and refines the
 * first strong peak to a fraction of a frame.
 */
#include "compare/repeat_period.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "compare/latency_search.h"

namespace tool {
namespace {

// SENT's period is looked for in this many frames from its middle, up to this many frames long.
constexpr size_t kPeriodWindow = 4096;
constexpr size_t kLongestPeriod = 2048;
constexpr size_t kShortestPeriod = 2;
// A lag whose correlation coefficient is this high repeats SENT.
constexpr double kRepeats = 0.95;
}  // namespace

int64_t LastSound(Recording& file) {
    const size_t block = static_cast<size_t>(file.Rate());
    Planar frames;
    for (int64_t end = static_cast<int64_t>(file.Frames()); end > 0;
         end -= static_cast<int64_t>(block)) {
        const int64_t at = std::max<int64_t>(0, end - static_cast<int64_t>(block));
        const size_t count = static_cast<size_t>(end - at);
        file.Read(at, count, frames);
        for (size_t i = count; i-- > 0;) {
            for (const std::vector<double>& channel : frames) {
                if (std::fabs(channel[i]) > kSoundLevel) return at + static_cast<int64_t>(i);
            }
        }
    }
    // Reached for an empty file as well as one with nothing above kSoundLevel.
    return -1;
}

double RepeatPeriod(Recording& sent, uint32_t channel, int64_t first, int64_t last) {
    if (last - first < static_cast<int64_t>(kPeriodWindow + kLongestPeriod)) return 0;
    std::vector<double> x;
    sent.ReadChannel((first + last) / 2 - static_cast<int64_t>(kPeriodWindow),
                     kPeriodWindow + kLongestPeriod, channel, x);
    auto coefficient = [&](size_t lag) {
        double dot = 0, a = 0, b = 0;
        for (size_t t = 0; t < kPeriodWindow; ++t) {
            dot += x[t] * x[t + lag];
            a += x[t] * x[t];
            b += x[t + lag] * x[t + lag];
        }
        // Dividing by both energies makes the result independent of level; the tiny floor turns
        // silence into 0 instead of 0 / 0.
        return dot / std::sqrt(std::max(1e-300, a * b));
    };
    std::vector<double> c(kLongestPeriod + 1, 0.0);
    for (size_t lag = 1; lag <= kLongestPeriod; ++lag) c[lag] = coefficient(lag);
    // The first peak wins, not the highest, since multiples of the period correlate as well. Lags
    // 1 and 2048 serve only as neighbours.
    for (size_t lag = kShortestPeriod; lag < kLongestPeriod; ++lag) {
        if (c[lag] >= kRepeats && c[lag] >= c[lag - 1] && c[lag] >= c[lag + 1]) {
            const double bend = c[lag - 1] - 2 * c[lag] + c[lag + 1];
            // Vertex of the parabola through the three points: 0.96, 0.99, 0.98 give bend -0.04
            // and offset 0.5 * -0.02 / -0.04 = 0.25. A flat top has no vertex and keeps the whole
            // lag.
            const double offset = bend < 0 ? 0.5 * (c[lag - 1] - c[lag + 1]) / bend : 0;
            return static_cast<double>(lag) + std::clamp(offset, -0.5, 0.5);
        }
    }
    return 0;
}

}  // namespace tool
