// A long filter that takes SENT to a target best, by least squares: a high-pass's long tail, a
// codec's or a resampler's band edge. Its sums are gathered block by block through FFTs as the two
// stream past; SENT's are taken as the same at every shift (the normal equations are Toeplitz),
// so solving them costs the square of the taps, once. What that takes as the same differs at the
// ends of the stream, by about kTaps / frames of the target: the target should be what a short,
// exact fit leaves, not RECEIVED itself.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

#include "signal/fft.h"

namespace tool {

class LongFirFit {
  public:
    // 511 taps before the frame, for what a linear-phase filter (a resampler's) does ahead of
    // time, and 1 535 after: 32 ms at 48 kHz, the tail of a fourth-order 100 Hz high-pass down
    // by more than 60 dB.
    static constexpr size_t kTaps = 2047;
    static constexpr size_t kCentre = 511;
    // The SENT frames the sums need beyond each end of the block.
    static constexpr size_t kMargin = kTaps + 1;

    LongFirFit();

    // `sent` holds the block with `margin` frames (at least kMargin) before and after it. SENT's
    // own sums are gathered once, its sums with the target after: the target is what a first fit
    // leaves, which needs a pass of its own.
    void AddSent(const std::vector<double>& sent, size_t frames, size_t margin);
    void AddTarget(const std::vector<double>& sent, const std::vector<double>& target,
                   size_t frames, size_t margin);
    // Back to SENT's sums alone, for another target.
    void ForgetTarget();
    // The taps; tap k weighs SENT's frame t + kCentre - k for the target's frame t.
    std::vector<double> Solve() const;
    // The part of the target's energy `taps`, as Solve gave them, explain.
    double Explained(const std::vector<double>& taps) const;
    // SENT's power at each of `cycles` per sample, from its autocorrelation over the taps'
    // reach: smoothed over about two thousandths of the rate.
    std::vector<double> SentPower(const std::vector<double>& cycles) const;

  private:
    // A correlation from its summed half spectrum.
    std::vector<double> Correlation(const std::vector<std::complex<double>>& half) const;
    // SENT's autocorrelation over lags 0 to kTaps - 1, and its sums with the target by tap.
    std::vector<double> Autocorrelation() const;
    std::vector<double> Cross() const;
    // Adds to `spectrum` the products of one stretch of `x`, at most kMostFrames frames, with
    // SENT around it; `sent` points at the stretch's first frame.
    void AddStretch(const double* sent, const double* x, size_t frames,
                    std::vector<std::complex<double>>& spectrum);

    // The longest stretch one transform takes.
    static constexpr size_t kSize = 8192;
    static constexpr size_t kMostFrames = kSize - kTaps - kCentre;

    FftPlan plan_;
    // Summed over the stretches, half spectra: of the target's and of SENT's stretch, each against
    // SENT from kTaps - 1 before the stretch to kCentre after it.
    std::vector<std::complex<double>> crossSpectrum_;
    std::vector<std::complex<double>> autoSpectrum_;
    std::vector<std::complex<double>> both_;
    double targetEnergy_ = 0;
};

}  // namespace tool
