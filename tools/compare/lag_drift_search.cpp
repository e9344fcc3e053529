#include "compare/lag_drift_search.h"

#include <algorithm>
#include <cmath>

#include "signal/fft.h"

namespace tool {
namespace {

// Each block is this many samples: short enough that the largest drift moves its own lag by a
// few samples only, long enough to correlate clearly on its own.
constexpr size_t kBlock = 4096;
// The drift is searched in steps that move the stretch's ends by this many samples.
constexpr double kDriftStepSamples = 0.25;

struct BlockCorrelation {
    double middle;  // the block's middle, from the stretch's middle
    int64_t first;  // the RECEIVED position of c[0]
    std::vector<double> c;
};

// c[l] = sum of the block's samples times RECEIVED's from `first + l` on, for l in [0, lags).
BlockCorrelation Correlated(const std::vector<double>& block, double middle, Recording& received,
                            uint32_t channel, int64_t first, size_t lags) {
    std::vector<double> r;
    received.ReadChannel(first, block.size() + lags, channel, r);
    const std::vector<double> full = CrossCorrelation(block, r);
    BlockCorrelation out{middle, first, {}};
    const size_t zero = block.size() - 1;
    out.c.assign(full.begin() + static_cast<long>(zero),
                 full.begin() + static_cast<long>(zero + lags));
    return out;
}

// Adds each block's correlation where the stretch's middle at RECEIVED's `middle` and `drift`
// puts it, for `count` middles one sample apart from there.
void AddAlongLine(const std::vector<BlockCorrelation>& blocks, double middle, double drift,
                  std::vector<double>& row) {
    std::fill(row.begin(), row.end(), 0.0);
    for (const BlockCorrelation& b : blocks) {
        const double at = middle + b.middle * (1 + drift) - static_cast<double>(kBlock) / 2 -
                          static_cast<double>(b.first);
        const double whole = std::floor(at);
        const double f = at - whole;
        const auto i0 = static_cast<int64_t>(whole);
        for (size_t k = 0; k < row.size(); ++k) {
            const int64_t i = i0 + static_cast<int64_t>(k);
            if (i < 0 || i + 1 >= static_cast<int64_t>(b.c.size())) continue;
            row[k] += (1 - f) * b.c[static_cast<size_t>(i)] + f * b.c[static_cast<size_t>(i) + 1];
        }
    }
}

// The vertex of the parabola through three values, from the middle one, in [-0.5, 0.5].
double Vertex(double left, double centre, double right) {
    const double bend = left - 2 * centre + right;
    if (bend >= 0) return 0;
    return std::clamp(0.5 * (left - right) / bend, -0.5, 0.5);
}

}  // namespace

double DriftStep(size_t samples) {
    // Between the middles of the first block and the last.
    const double farthest =
        static_cast<double>(samples / kBlock * kBlock) / 2 - static_cast<double>(kBlock) / 2;
    return kDriftStepSamples / farthest;
}

LagDrift SearchLagAndDrift(const std::vector<double>& stretch, Recording& received,
                           uint32_t channel, double near, double reach, double mostDrift) {
    LagDrift found;
    const size_t count = stretch.size() / kBlock;
    if (count < 2) return found;
    const double half = static_cast<double>(count * kBlock) / 2;
    std::vector<BlockCorrelation> blocks;
    for (size_t k = 0; k < count; ++k) {
        const std::vector<double> block(stretch.begin() + static_cast<long>(k * kBlock),
                                        stretch.begin() + static_cast<long>((k + 1) * kBlock));
        const double middle = static_cast<double>(k * kBlock + kBlock / 2) - half;
        const double wide = reach + mostDrift * std::fabs(middle) + 2;
        const auto first =
            static_cast<int64_t>(std::floor(near + static_cast<double>(k * kBlock) - wide));
        blocks.push_back(Correlated(block, middle, received, channel, first,
                                    static_cast<size_t>(std::ceil(2 * wide)) + 2));
    }
    const double step = DriftStep(stretch.size());
    const auto steps = static_cast<int64_t>(std::floor(mostDrift / step));
    const auto lags = static_cast<size_t>(2 * std::floor(reach) + 1);
    const double firstMiddle = near + half - std::floor(reach);
    std::vector<std::vector<double>> rows(static_cast<size_t>(2 * steps + 1),
                                          std::vector<double>(lags));
    size_t bestRow = 0, bestLag = 0;
    for (int64_t s = -steps; s <= steps; ++s) {
        std::vector<double>& row = rows[static_cast<size_t>(s + steps)];
        AddAlongLine(blocks, firstMiddle, static_cast<double>(s) * step, row);
        for (size_t k = 0; k < lags; ++k) {
            const double v = std::fabs(row[k]);
            if (s == 0) found.valueNoDrift = std::max(found.valueNoDrift, v);
            if (v > found.value) {
                found.value = v;
                bestRow = static_cast<size_t>(s + steps);
                bestLag = k;
            }
        }
    }
    if (found.value <= 0) return found;
    found.found = true;
    const auto at = [&](size_t r, size_t k) { return std::fabs(rows[r][k]); };
    double lag = static_cast<double>(bestLag);
    if (bestLag > 0 && bestLag + 1 < lags) {
        lag += Vertex(at(bestRow, bestLag - 1), at(bestRow, bestLag), at(bestRow, bestLag + 1));
    }
    double row = static_cast<double>(bestRow);
    if (bestRow > 0 && bestRow + 1 < rows.size()) {
        row += Vertex(at(bestRow - 1, bestLag), at(bestRow, bestLag), at(bestRow + 1, bestLag));
    }
    found.middle = firstMiddle + lag;
    found.drift = (row - static_cast<double>(steps)) * step;
    return found;
}

}  // namespace tool
