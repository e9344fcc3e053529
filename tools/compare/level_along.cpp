/*
 * Averages neighbouring chunks of each channel into a bounded row of points, and gives each point
 * the residual's level and the SNR in decibels.
 */
#include "compare/level_along.h"

#include <algorithm>
#include <limits>

#include "compare/block_sums.h"

namespace tool {

void LevelsAlong(const std::vector<std::vector<float>>& residual,
                 const std::vector<std::vector<float>>& expected, const std::vector<double>& sound,
                 size_t chunkFrames, double rate, Comparison& result) {
    const size_t channels = residual.size();
    const size_t chunks = channels == 0 ? 0 : residual[0].size();
    // Rounded up, so that the points never exceed the limit: were it 1000, 2500 chunks would go 3
    // to a point and make 834 points, the last from a single chunk.
    const size_t per = (chunks + Comparison::kMostLevelPoints - 1) / Comparison::kMostLevelPoints;
    result.levelSeconds = static_cast<double>(per * chunkFrames) / rate;
    result.residualDb.assign(channels, {});
    result.snrAlongDb.assign(channels, {});
    for (size_t j = 0; j < channels; ++j) {
        for (size_t k = 0; k < chunks; k += per) {
            const size_t end = std::min(chunks, k + per);
            double left = 0, fitted = 0;
            for (size_t i = k; i < end; ++i) {
                left += residual[j][i];
                fitted += expected[j][i];
            }
            const auto n = static_cast<double>(end - k);
            result.residualDb[j].push_back(static_cast<float>(Decibels(std::max(1e-30, left / n))));
            // The chunk count cancels in a ratio of sums. A point without sound gets NaN, which
            // keeps its place in the row.
            result.snrAlongDb[j].push_back(
                fitted / n > sound[j] ? static_cast<float>(Decibels(fitted / std::max(1e-30, left)))
                                      : std::numeric_limits<float>::quiet_NaN());
        }
    }
}

}  // namespace tool
