// Spans of consecutive blocks the residual judge finds damaged, joined across short gaps and
// trimmed at their weak ends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tool {

// Events closer than this are one.
constexpr double kMergeSeconds = 0.001;

// Spans of consecutive blocks, joined across gaps shorter than kMergeSeconds.
class SpanBuilder {
  public:
    // `weight` is the block's residual: a span's ends are trimmed to where it stands near
    // its strongest; `received` is RECEIVED's energy over the block, `largest` its largest
    // residual sample.
    void Add(double start, double length, double weight = 1, double received = 0,
             double largest = 0) {
        // Segments that overlap in SENT's time (a stretch played twice) hand their blocks
        // on out of order: a block before the last span starts one of its own.
        if (!spans_.empty() && start >= spans_.back().first &&
            start - (spans_.back().first + spans_.back().second) <= kMergeSeconds) {
            spans_.back().second =
                std::max(spans_.back().second, start + length - spans_.back().first);
            if (open_) blocks_.push_back({start, length, weight, received, largest});
        } else if (spans_.size() < kMostSpans) {
            Close();
            spans_.push_back({start, length});
            energies_.push_back({});
            blocks_.assign(1, {start, length, weight, received, largest});
            open_ = true;
        } else {
            ++unlisted_;
        }
    }
    // After the last Add: the spans, each without the blocks at either end far weaker than
    // its strongest, where what the resamplers and the filter ring with around a burst of
    // damage still stands above the residual around it.
    const std::vector<std::pair<double, double>>& Spans() {
        Close();
        return spans_;
    }
    // What each span's blocks sum to, beside Spans(): the residual's energy and RECEIVED's,
    // and the residual's largest sample.
    struct Energies {
        double residual = 0;
        double received = 0;
        double largest = 0;
    };
    const std::vector<Energies>& SpanEnergies() {
        Close();
        return energies_;
    }
    uint64_t Unlisted() const { return unlisted_; }

  private:
    struct Block {
        double start, length, weight, received, largest;
    };

    void Close() {
        if (!open_) return;
        open_ = false;
        double strongest = 0;
        for (const Block& b : blocks_) strongest = std::max(strongest, b.weight);
        size_t first = 0, last = blocks_.size() - 1;
        while (first < last && blocks_[first].weight < kTrimmed * strongest) ++first;
        while (last > first && blocks_[last].weight < kTrimmed * strongest) --last;
        spans_.back() = {blocks_[first].start,
                         blocks_[last].start + blocks_[last].length - blocks_[first].start};
        Energies& sums = energies_.back();
        for (size_t i = first; i <= last; ++i) {
            sums.residual += blocks_[i].weight;
            sums.received += blocks_[i].received;
            sums.largest = std::max(sums.largest, blocks_[i].largest);
        }
    }

    // A RECEIVED that is damaged all along has a span in every block: enough are listed.
    static constexpr size_t kMostSpans = 10000;
    // Blocks at a span's ends 30 dB below its strongest are left out of it.
    static constexpr double kTrimmed = 1e-3;
    std::vector<std::pair<double, double>> spans_;
    std::vector<Energies> energies_;
    std::vector<Block> blocks_;  // the last span's
    bool open_ = false;
    uint64_t unlisted_ = 0;
};

}  // namespace tool
