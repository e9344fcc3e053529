#include "signal/fir_fit.h"

#include <cmath>
#include <complex>
#include <utility>

#include "util/numbers.h"

namespace tool {

void FirFit::Add(const std::vector<double>& sent, const std::vector<double>& received,
                 size_t frames, size_t margin) {
    const size_t half = kTaps / 2;
    for (size_t t = 0; t < frames; ++t) {
        const double* s = &sent[t + margin];
        for (size_t d = 0; d < kTaps; ++d) autocorrelation_[d] += s[0] * s[-static_cast<long>(d)];
        for (size_t k = 0; k < kTaps; ++k) {
            cross_[k] += received[t] * s[static_cast<long>(half) - static_cast<long>(k)];
        }
    }
}

std::vector<double> FirFit::Solve() const {
    // The normal equations, Toeplitz in SENT's autocorrelation, with a little loading so that a
    // band SENT never fills leaves the taps small rather than wild.
    double a[kTaps][kTaps + 1];
    for (size_t j = 0; j < kTaps; ++j) {
        for (size_t k = 0; k < kTaps; ++k) {
            a[j][k] = autocorrelation_[j > k ? j - k : k - j];
        }
        a[j][j] += 1e-7 * autocorrelation_[0] + 1e-30;
        a[j][kTaps] = cross_[j];
    }
    for (size_t c = 0; c < kTaps; ++c) {
        size_t pivot = c;
        for (size_t r = c + 1; r < kTaps; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        }
        for (size_t k = 0; k <= kTaps; ++k) std::swap(a[c][k], a[pivot][k]);
        for (size_t r = c + 1; r < kTaps; ++r) {
            double factor = a[r][c] / a[c][c];
            for (size_t k = c; k <= kTaps; ++k) a[r][k] -= factor * a[c][k];
        }
    }
    std::vector<double> taps(kTaps);
    for (size_t r = kTaps; r-- > 0;) {
        double sum = a[r][kTaps];
        for (size_t k = r + 1; k < kTaps; ++k) sum -= a[r][k] * taps[k];
        taps[r] = sum / a[r][r];
    }
    return taps;
}

double FirFit::Response(const std::vector<double>& taps, double cycles) {
    std::complex<double> sum = 0;
    for (size_t k = 0; k < taps.size(); ++k) {
        sum += taps[k] * std::polar(1.0, -2 * kPi * cycles * static_cast<double>(k));
    }
    return std::abs(sum);
}

}  // namespace tool
