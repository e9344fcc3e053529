// The short filter that takes SENT to RECEIVED best, by least squares: a gain, a polarity, what
// is left of a fraction of a sample of delay and a smooth frequency response, all in one. Its
// sums are gathered as the two stream past; SENT's are taken as the same at every shift, so a
// sample costs a sum per tap.
#pragma once

#include <cstddef>
#include <vector>

namespace tool {

class FirFit {
  public:
    static constexpr size_t kTaps = 15;  // centred on the frame: 7 either side

    // `sent` holds the block with `margin` frames before and after it, at least kTaps.
    void Add(const std::vector<double>& sent, const std::vector<double>& received, size_t frames,
             size_t margin);
    // The taps; tap k weighs SENT's frame t + kTaps / 2 - k for RECEIVED's frame t.
    std::vector<double> Solve() const;
    // The filter's gain at `cycles` per sample.
    static double Response(const std::vector<double>& taps, double cycles);

  private:
    double autocorrelation_[kTaps] = {};
    double cross_[kTaps] = {};
};

}  // namespace tool
