// What the best linear filter from one signal to another leaves of the other, told from their
// averaged spectra (Welch's method) instead of by solving for the filter's taps: a band-pass's
// long tail costs no more than a gain does, and another pair of signals costs one product of
// their spectra. At each frequency the best filter takes the part of the target coherent with
// the source, |Sxy|^2 / Sxx, and leaves the rest.
#pragma once

#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

#include "signal/fft.h"

namespace tool {

class SpectralFit {
  public:
    // 4 096 frames a window, half of each overlapping the next: 85 ms at 48 kHz, long beside
    // a channel's own response, so its delay and ringing stay inside a window.
    static constexpr size_t kWindow = 4096;

    // `pairs` are (target, source): target signal t fitted from source signal s, each an index
    // into the targets and sources that Add is given.
    SpectralFit(size_t sources, size_t targets, std::vector<std::pair<size_t, size_t>> pairs);

    // The next `frames` of each source and target; the blocks of one stream come in order.
    void Add(const std::vector<const double*>& sources, const std::vector<const double*>& targets,
             size_t frames);
    // Where a stream ends: its last part window is dropped, and the next Add starts another.
    void EndStream();

    // The share of pair k's target energy that the best filter from its source leaves; 1 where
    // the target had none or nothing was added.
    double Left(size_t k) const;

  private:
    void Transform(const std::vector<double>& held, std::vector<std::complex<double>>& out) const;
    void AddWindow();

    std::vector<std::pair<size_t, size_t>> pairs_;
    FftPlan plan_;
    std::vector<double> window_;
    std::vector<std::vector<double>> sourcesHeld_;  // the current window's frames so far
    std::vector<std::vector<double>> targetsHeld_;
    std::vector<std::vector<double>> sourcePower_;  // summed |X|^2 by bin
    std::vector<std::vector<double>> targetPower_;
    std::vector<std::vector<std::complex<double>>> crossed_;  // summed conj(X) Y by bin, by pair
    std::vector<std::vector<std::complex<double>>> sourceSpectra_;  // of the current window
    std::vector<std::vector<std::complex<double>>> targetSpectra_;
};

}  // namespace tool
