// The residual's floor: its median block, read from a histogram of the blocks' levels in 0.1 dB
// bins from -300 dB, so that a file of millions of blocks needs no list of them to be sorted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tool {

class FloorHistogram {
  public:
    FloorHistogram();
    // Counts a block of `frames` whose residual's energy is `residual`.
    void Add(double residual, size_t frames);
    // The median block's energy over `frames`, to a tenth of a decibel.
    double Median(size_t frames) const;

  private:
    std::vector<uint64_t> bins_;
};

}  // namespace tool
