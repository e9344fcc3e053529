#include "signal/fir_fit.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>

#include "util/numbers.h"

namespace tool {

void FirFit::Add(const std::vector<double>& sent, const std::vector<double>& received,
                 size_t frames, size_t margin) {
    if (!inStream_) AddEdge(&sent[margin], 1);
    inStream_ = true;
    // The block's sums in locals, which the compiler keeps in registers: the members might
    // alias the samples, and would be stored back after every frame.
    double row[kTaps] = {}, cross[kTaps] = {}, energy = 0;
    const double* r = received.data();
    for (size_t t = 0; t < frames; ++t) {
        const double* s = &sent[t + margin + kHalf];
        for (size_t d = 0; d < kTaps; ++d) row[d] += s[0] * s[-static_cast<long>(d)];
        for (size_t k = 0; k < kTaps; ++k) cross[k] += r[t] * s[-static_cast<long>(k)];
        energy += r[t] * r[t];
    }
    for (size_t d = 0; d < kTaps; ++d) {
        row_[d] += row[d];
        cross_[d] += cross[d];
    }
    received_ += energy;
    // Kept for EndStream, which may come after the vector has changed.
    const double* end = &sent[margin + frames];
    for (size_t i = 0; i < 2 * kTaps; ++i)
        lastEnd_[i] = end[static_cast<long>(i) - static_cast<long>(kTaps)];
}

void FirFit::EndStream() {
    if (inStream_) AddEdge(lastEnd_ + kTaps, -1);
    inStream_ = false;
}

void FirFit::AddEdge(const double* end, double sign) {
    // Row j + 1's element k + 1 is row j's element k, plus SENT's frames kHalf - 1 - j and
    // kHalf - 1 - k from the stream's first frame, less the same from one past its last.
    for (size_t j = 1; j < kTaps; ++j) {
        for (size_t d = 0; j + d < kTaps; ++d) {
            double sum = 0;
            for (size_t i = 0; i < j; ++i) {
                const long at = static_cast<long>(kHalf) - 1 - static_cast<long>(i);
                sum += end[at] * end[at - static_cast<long>(d)];
            }
            edges_[j][d] += sign * sum;
        }
    }
}

double FirFit::Normal(size_t j, size_t k) const {
    return j <= k ? row_[k - j] + edges_[j][k - j] : row_[j - k] + edges_[k][j - k];
}

double FirFit::Unexplained(const std::vector<double>& taps) const {
    // The residual's energy, sum of (r - h s)^2, from the sums: r r - 2 h c + h A h.
    double left = received_;
    for (size_t j = 0; j < kTaps; ++j) {
        left -= 2 * taps[j] * cross_[j];
        for (size_t k = 0; k < kTaps; ++k) left += taps[j] * Normal(j, k) * taps[k];
    }
    return received_ > 0 ? std::max(0.0, left) / received_ : 0;
}

std::vector<double> FirFit::Solve() const {
    // The normal equations, with a little loading so that a band SENT never fills leaves the
    // filter a plain gain there rather than wild: the loading draws the taps towards the gain
    // that fits best alone, so that a copy's filter is that gain exactly and leaves nothing.
    double a[kTaps][kTaps + 1];
    for (size_t j = 0; j < kTaps; ++j) {
        for (size_t k = 0; k < kTaps; ++k) a[j][k] = Normal(j, k);
    }
    const double load = 1e-7 * row_[0] + 1e-30;
    const double gain = cross_[kHalf] / (a[kHalf][kHalf] + 1e-30);
    for (size_t j = 0; j < kTaps; ++j) {
        a[j][j] += load;
        a[j][kTaps] = cross_[j] + (j == kHalf ? load * gain : 0);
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
