// A filter run over blocks by overlap-save: for a long filter, a block's transform costs
// far less than a sum of every tap at every frame.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

#include "signal/fft.h"

namespace tool {

class BlockFilter {
  public:
    // Tap k weighs the input's frame t + centre - k for output frame t.
    BlockFilter(const std::vector<double>& taps, size_t centre);

    // out[t] = sum over k of taps[k] * sent[margin + t + centre - k] for t < frames, where
    // `margin`, at least the taps either side of the centre, is the frames `sent` holds either
    // side.
    void Apply(const std::vector<double>& sent, size_t frames, size_t margin,
               std::vector<double>& out);

  private:
    // Filters this short are summed tap by tap: their transforms would cost more.
    static constexpr size_t kLongestDirect = 64;

    std::vector<double> taps_;
    size_t centre_;
    size_t stretch_;  // output frames of one transform
    FftPlan plan_;
    std::vector<std::complex<double>> response_;
    std::vector<std::complex<double>> work_;
};

}  // namespace tool
