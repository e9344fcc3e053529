// A radix-2 complex FFT in double precision, for the cross-correlations that line two
// recordings up. Written here: the Windows tool links no library beyond the compiler's own.
#pragma once

#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

namespace tool {

// A transform of one size, its bit reversal and twiddles worked out once: the filters that run
// over a whole recording transform a block after another of the same size.
class FftPlan {
  public:
    explicit FftPlan(size_t size);  // a power of two
    size_t Size() const { return size_; }
    void Forward(std::complex<double>* data) const { Transform(data, false); }
    // Scaled by 1/size, so that Inverse undoes Forward.
    void Inverse(std::complex<double>* data) const { Transform(data, true); }
    // For a filter, which multiplies two transforms bin by bin: the transform with its bins in
    // bit-reversed order, and back from such bins. Neither reorders anything, which costs a
    // transform of a few thousand bins as much as a fifth of its arithmetic.
    void ForwardScrambled(std::complex<double>* data) const;
    void InverseFromScrambled(std::complex<double>* data) const { Combine(data, true); }

  private:
    void Transform(std::complex<double>* data, bool inverse) const;
    // The passes from bit-reversed input to the transform in order.
    void Combine(std::complex<double>* data, bool inverse) const;

    size_t size_;
    // The pairs the bit reversal exchanges, listed once: a test of each index against its
    // reversal is a branch the processor cannot foresee.
    std::vector<std::pair<uint32_t, uint32_t>> swaps_;
    // For the pass over blocks of 2 * half, e^(-2 pi i k / (2 half)) for k < half, from half - 1.
    std::vector<std::complex<double>> twiddles_;
};

// In place; the size is a power of two. `inverse` transforms back, scaled by 1/n.
void Fft(std::vector<std::complex<double>>& data, bool inverse);

// The smallest power of two at least `n`.
size_t PowerOfTwoAtLeast(size_t n);

// Cross-correlation c[lag] = sum over t of a[t] * b[t + lag], for lags from -(a.size() - 1) to
// b.size() - 1; answers them from the most negative lag up.
std::vector<double> CrossCorrelation(const std::vector<double>& a, const std::vector<double>& b);
// The same for every pair of a's and b's signals, each transformed once: pairs[i][j] for a[i]
// and b[j]. All a's have one length, all b's another.
std::vector<std::vector<std::vector<double>>> CrossCorrelations(
    const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b);

}  // namespace tool
