/*
 * Counts block residuals by level per frame, then walks the counts upward to half for the median,
 * scaled back to a block's energy.
 */
#include "compare/residual_floor.h"

#include <algorithm>
#include <cmath>

#include "compare/block_sums.h"

namespace tool {
namespace {

constexpr double kFloorLowestDb = -300;
constexpr double kFloorBinsPerDb = 10;
constexpr size_t kFloorBins = 3000;

}  // namespace

FloorHistogram::FloorHistogram() : bins_(kFloorBins, 0) {}

void FloorHistogram::Add(double residual, size_t frames) {
    const double db = Decibels(std::max(1e-30, residual / frames));
    // Levels outside the range land in the end bins, so the index stays valid.
    bins_[static_cast<size_t>(
        std::clamp((db - kFloorLowestDb) * kFloorBinsPerDb, 0.0, kFloorBins - 1.0))]++;
}

double FloorHistogram::Median(size_t frames) const {
    uint64_t all = 0;
    for (uint64_t n : bins_) all += n;
    uint64_t seen = 0;
    size_t bin = 0;
    for (; bin < bins_.size() && seen * 2 < all; ++bin) seen += bins_[bin];
    // The loop stops one past the median's bin, giving its upper edge: bin 2000 yields -99.9 dB.
    return std::pow(10.0, (static_cast<double>(bin) / kFloorBinsPerDb + kFloorLowestDb) / 10) *
           frames;
}

}  // namespace tool
