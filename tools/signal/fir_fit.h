// The short filter that takes SENT to RECEIVED best, by least squares: a gain, a polarity, what
// is left of a fraction of a sample of delay and a smooth frequency response, all in one. Its
// sums are gathered as the two stream past, and are exact: SENT's are gathered once, for the
// normal equations' first row, and each other row differs from it only by the products at the
// ends of each stream, which are added as the stream starts and ends. A copy's filter is thus
// its gain exactly.
#pragma once

#include <cstddef>
#include <vector>

namespace tool {

class FirFit {
  public:
    static constexpr size_t kTaps = 15;  // centred on the frame: 7 either side
    static constexpr size_t kHalf = kTaps / 2;

    // The blocks of one stream, in order; `sent` holds the block with `margin` frames before and
    // after it, at least kTaps.
    void Add(const std::vector<double>& sent, const std::vector<double>& received, size_t frames,
             size_t margin);
    // After a stream's last block, before the next stream's first.
    void EndStream();
    // The taps; tap k weighs SENT's frame t + kHalf - k for RECEIVED's frame t.
    std::vector<double> Solve() const;
    // The part of RECEIVED's energy `taps` leave unexplained, and that energy.
    double Unexplained(const std::vector<double>& taps) const;
    double ReceivedEnergy() const { return received_; }
    // The filter's gain at `cycles` per sample.
    static double Response(const std::vector<double>& taps, double cycles);

  private:
    // Adds sign times the products rows 1 and on gain over row 0 at a stream's end, for the
    // frames from `end - kHalf` on (`end` being a stream's first frame or one past its last).
    void AddEdge(const double* end, double sign);
    // Element (j, k) of the normal equations' matrix, SENT's products at two shifts.
    double Normal(size_t j, size_t k) const;

    double row_[kTaps] = {};           // SENT's frame t + kHalf times frame t + kHalf - d
    double edges_[kTaps][kTaps] = {};  // row j's element j + d less row 0's element d
    double cross_[kTaps] = {};         // RECEIVED's frame t times SENT's t + kHalf - k
    double received_ = 0;              // RECEIVED's energy
    double lastEnd_[2 * kTaps] = {};   // SENT around the end of the last block added
    bool inStream_ = false;
};

}  // namespace tool
