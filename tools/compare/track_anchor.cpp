#include "compare/track_anchor.h"

#include <algorithm>
#include <cmath>

#include "compare/correlation_peak.h"
#include "signal/fft.h"
#include "util/arithmetic.h"

namespace tool {
namespace {

// Below this mean coefficient at the best lag the blocks do not line up anywhere.
constexpr double kLeastMeanCorrelation = 0.5;
// Another lag explains RECEIVED as well where what it leaves is within this (1 dB) of the best.
constexpr double kUniqueRatio = 1.2589;
// Lags this close to the best are the best's own peak.
constexpr size_t kOwnPeak = 2;
// RECEIVED quieter than this part of the block's energy holds nothing of it.
constexpr double kLeastHeard = 1e-6;

}  // namespace

AnchoredLine AnchorLine(Recording& received, uint32_t receivedChannel,
                        const std::function<std::vector<double>(int64_t)>& sentBlock,
                        const std::vector<int64_t>& firsts, const std::vector<double>& predicted,
                        size_t reach, bool plain) {
    const size_t lags = 2 * reach + 1;
    // Each lag's coefficient summed over the blocks: differences, as the track places them, so
    // that the lows of programme material do not make every lag near the best look as good.
    std::vector<double> summed(lags, 0.0);
    std::vector<double> r;
    size_t counted = 0;
    for (size_t b = 0; b < firsts.size(); ++b) {
        const std::vector<double> ds = DifferencesUnless(plain, sentBlock(firsts[b]));
        if (ds.empty() || Energy(ds) <= 0) continue;
        const int64_t from = std::llround(predicted[b]) - static_cast<int64_t>(reach);
        received.ReadChannel(from - 1, ds.size() + lags, receivedChannel, r);
        const std::vector<double> dr = DifferencesUnless(plain, r);
        const std::vector<double> full = CrossCorrelation(ds, dr);
        const auto zero = full.begin() + static_cast<long>(ds.size() - 1);
        const std::vector<double> coefficient = Coefficients(
            std::vector<double>(zero, zero + static_cast<long>(lags)), ds, dr, kLeastHeard);
        for (size_t l = 0; l < lags; ++l) summed[l] += coefficient[l];
        ++counted;
    }
    AnchoredLine line;
    if (counted == 0) return line;
    // A tone's half period off with the sign turned is as good as its place: the polarity is
    // the best lag's, which may not be the one the first search found.
    std::vector<double> size(lags);
    for (size_t l = 0; l < lags; ++l) size[l] = std::fabs(summed[l]);
    const size_t best =
        static_cast<size_t>(std::max_element(size.begin(), size.end()) - size.begin());
    line.offset = static_cast<double>(best) - static_cast<double>(reach);
    line.inverted = summed[best] < 0;
    // The highest other peak: where what the blocks leave there is within 1 dB of the best's,
    // RECEIVED cannot tell the two apart.
    double second = 0;
    for (size_t l = 1; l + 1 < lags; ++l) {
        if (l + kOwnPeak >= best && l <= best + kOwnPeak) continue;
        if (size[l] >= size[l - 1] && size[l] >= size[l + 1]) second = std::max(second, size[l]);
    }
    const double n = static_cast<double>(counted);
    const double bestMean = std::min(1.0, size[best] / n);
    const double secondMean = std::min(1.0, second / n);
    line.mean = bestMean;
    line.unique = bestMean >= kLeastMeanCorrelation &&
                  1 - Sq(secondMean) >= kUniqueRatio * (1 - Sq(bestMean));
    return line;
}

}  // namespace tool
