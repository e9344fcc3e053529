// A long filter that takes SENT to a target best, by least squares: a high-pass's long tail, a
// codec's or a resampler's band edge. Its sums are gathered block by block through FFTs as the two
// stream past. SENT's sums at one shift are its autocorrelation; at the others they differ from it
// only by what each shift moves across a stream's two ends, which is summed from SENT around the
// ends when the fit is solved. Taking them as the same (as Toeplitz) would cost little, but the
// small error at the ends is enough to turn the taps wild between a line spectrum's lines, where
// a tone's onset has its energy.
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
    // The SENT frames the sums need before a stream's end (a shift of the taps' reach, and their
    // reach again) and after it.
    static constexpr size_t kEdgeBefore = 2 * kTaps - kCentre - 2;
    static constexpr size_t kEdgeAfter = kCentre;
    // The SENT frames the sums need beyond each end of the block.
    static constexpr size_t kMargin = kEdgeBefore + 2;

    LongFirFit();

    // `sent` holds the block with `margin` frames (at least kMargin) before and after it. SENT's
    // own sums are gathered once, its sums with the target after: the target is what a first fit
    // leaves, which needs a pass of its own.
    void AddSent(const std::vector<double>& sent, size_t frames, size_t margin);
    void AddTarget(const std::vector<double>& sent, const std::vector<double>& target,
                   size_t frames, size_t margin);
    // Where a stream of contiguous blocks ends: the next AddSent starts another.
    void EndStream();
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
    // SENT's sums at every pair of taps, row by row: the autocorrelation `row`, with what each
    // shift moves across the streams' ends.
    std::vector<double> Normal(const std::vector<double>& row) const;
    // SENT from kEdgeBefore before the frame at `at` to kEdgeAfter after it, into `edge`.
    static void Edge(const double* at, std::vector<double>& edge);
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
    // SENT around each stream's first and last frame. Past kMostStreams, a stream's ends are
    // left out, as Toeplitz takes them: only a timeline broken so often needs that many.
    static constexpr size_t kMostStreams = 16;
    std::vector<std::vector<double>> starts_, ends_;
    std::vector<double> lastEnd_;
    bool inStream_ = false;
    double targetEnergy_ = 0;
};

}  // namespace tool
