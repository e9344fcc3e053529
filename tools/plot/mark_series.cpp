/*
 * Sorts marks into bins by frame, widening the bins whenever a mark would land beyond the last one
 * allowed. Add makes room through Merge first, then opens a bin or extends the last. Only the last
 * bin is looked at, so frames must not go backwards.
 */
#include "plot/mark_series.h"

#include <algorithm>

namespace tool {

MarkSeries::MarkSeries(MarkKind kind, const std::string& label, size_t mostBins, MarkLanes lanes)
    : kind_(kind), label_(label), mostBins_(mostBins < 2 ? 2 : mostBins), lanes_(lanes) {}

void MarkSeries::Add(uint64_t frame, const std::string& described, uint64_t order) {
    while (frame / binFrames_ >= mostBins_) Merge();
    const uint64_t gap = count_ == 0 ? 0 : frame - lastFrame_;
    const uint64_t index = frame / binFrames_;
    if (bins_.empty() || bins_.back().index != index) {
        // UINT64_MAX and 0 give way to the first real gap, which a second mark in the bin brings.
        bins_.push_back(
            {index, 1, frame, frame, UINT64_MAX, 0, gap, described, described, order, order});
    } else {
        MarkBin& bin = bins_.back();
        ++bin.count;
        bin.last = frame;
        bin.smallestGap = std::min(bin.smallestGap, gap);
        bin.largestGap = std::max(bin.largestGap, gap);
        bin.lastDescribed = described;
        bin.lastOrder = order;
    }
    ++count_;
    lastFrame_ = frame;
}

// Bins of twice the span: neighbours that fall into one become one.
void MarkSeries::Merge() {
    binFrames_ *= 2;
    std::vector<MarkBin> merged;
    for (MarkBin& bin : bins_) {
        // Bins 4 and 5 both become 2 and join; 5 and 6 become 2 and 3 and stay apart.
        bin.index /= 2;
        if (merged.empty() || merged.back().index != bin.index) {
            merged.push_back(std::move(bin));
            continue;
        }
        MarkBin& into = merged.back();
        into.count += bin.count;
        into.last = bin.last;
        // The gap before the right-hand bin now lies inside the joined one, so it counts too.
        into.smallestGap = std::min({into.smallestGap, bin.smallestGap, bin.gapBefore});
        into.largestGap = std::max({into.largestGap, bin.largestGap, bin.gapBefore});
        into.lastDescribed = std::move(bin.lastDescribed);
        into.lastOrder = bin.lastOrder;
    }
    bins_ = std::move(merged);
}

}  // namespace tool
