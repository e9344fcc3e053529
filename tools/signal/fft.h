// A radix-2 complex FFT in double precision, for the cross-correlations that line two
// recordings up. Written here: the Windows tool links no library beyond the compiler's own.
#pragma once

#include <complex>
#include <vector>

namespace tool {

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
