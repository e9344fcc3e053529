/*
 * Transforms complex data in place with a radix-2 FFT and builds cross-correlation on top of it. A
 * plan holds the reordering table and the roots of unity for one size, and transforming only reads
 * it. Fft looks up or makes the plan for its data's size, and the correlations go through Fft.
 */
#include "signal/fft.h"

#include <cmath>
#include <map>
#include <memory>

#include "util/numbers.h"

namespace tool {

size_t PowerOfTwoAtLeast(size_t n) {
    size_t size = 1;
    while (size < n) size <<= 1;
    return size;
}

// The size must be a power of two. Here j counts in bit-reversed order, adding one at the top bit
// and carrying downwards: for size 8 it runs 0, 4, 2, 6, 1, 5, 3, 7.
FftPlan::FftPlan(size_t size) : reversed_(size), twiddles_(size / 2) {
    for (size_t i = 1, j = 0; i < size; ++i) {
        size_t bit = size >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j ^= bit;
        reversed_[i] = static_cast<uint32_t>(j);
    }
    for (size_t k = 0; k < twiddles_.size(); ++k) {
        twiddles_[k] =
            std::polar(1.0, -2 * kPi * static_cast<double>(k) / static_cast<double>(size));
    }
}

void FftPlan::Transform(std::complex<double>* data, bool inverse) const {
    const size_t n = reversed_.size();
    for (size_t i = 1; i < n; ++i) {
        // Each pair is swapped from its lower index only; swapping from both would put it back.
        if (i < reversed_[i]) std::swap(data[i], data[reversed_[i]]);
    }
    // The products written out: std::complex's own multiplication guards against infinities
    // this data never holds, at several times the cost.
    const double sign = inverse ? -1 : 1;
    // Each pass joins halves into blocks of twice the length. The stride is n / length, so one
    // table serves all passes: with n = 8 and length 4, entries 0 and 2 are used.
    for (size_t length = 2, stride = n / 2; length <= n; length <<= 1, stride >>= 1) {
        const size_t half = length / 2;
        for (size_t start = 0; start < n; start += length) {
            std::complex<double>* low = data + start;
            std::complex<double>* high = low + half;
            for (size_t k = 0; k < half; ++k) {
                const double wr = twiddles_[k * stride].real();
                // The inverse uses the conjugate roots, so only the sign of the imaginary part
                // changes.
                const double wi = sign * twiddles_[k * stride].imag();
                const double hr = high[k].real(), hi = high[k].imag();
                const double oddR = hr * wr - hi * wi, oddI = hr * wi + hi * wr;
                const double lr = low[k].real(), li = low[k].imag();
                low[k] = {lr + oddR, li + oddI};
                high[k] = {lr - oddR, li - oddI};
            }
        }
    }
    // Dividing by n makes a forward and then an inverse transform return the original data.
    if (inverse) {
        const double scale = 1.0 / static_cast<double>(n);
        for (size_t i = 0; i < n; ++i) data[i] *= scale;
    }
}

void Fft(std::vector<std::complex<double>>& data, bool inverse) {
    // The sizes asked for are few and asked for again and again: a plan for each is kept.
    thread_local std::map<size_t, std::unique_ptr<FftPlan>> plans;
    std::unique_ptr<FftPlan>& kept = plans[data.size()];
    if (!kept) kept = std::make_unique<FftPlan>(data.size());
    const FftPlan& plan = *kept;
    if (inverse) {
        plan.Inverse(data.data());
    } else {
        plan.Forward(data.data());
    }
}

std::vector<double> CrossCorrelation(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.empty() || b.empty()) return {};
    return CrossCorrelations({a}, {b})[0][0];
}

// Entry [i][j][k] is the sum over t of a[i][t] * b[j][t + lag], with lag = k - (lengthA - 1).
// Signals within a must share one length, and so must those within b. Empty input gives an empty
// list for each signal of a.
std::vector<std::vector<std::vector<double>>> CrossCorrelations(
    const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
    std::vector<std::vector<std::vector<double>>> pairs(a.size());
    if (a.empty() || b.empty() || a[0].empty() || b[0].empty()) return pairs;
    const size_t lengthA = a[0].size();
    const size_t lengthB = b[0].size();
    // Room for all lengthA + lengthB - 1 lags, so positive and negative ones cannot wrap onto each
    // other.
    const size_t n = PowerOfTwoAtLeast(lengthA + lengthB);
    auto transform = [n](const std::vector<double>& x) {
        std::vector<std::complex<double>> f(n);
        for (size_t i = 0; i < x.size(); ++i) f[i] = x[i];
        Fft(f, false);
        return f;
    };
    // Transformed once and reused for every signal of a.
    std::vector<std::vector<std::complex<double>>> fb;
    for (const std::vector<double>& x : b) fb.push_back(transform(x));
    std::vector<std::complex<double>> product(n);
    for (size_t i = 0; i < a.size(); ++i) {
        std::vector<std::complex<double>> fa = transform(a[i]);
        for (size_t j = 0; j < b.size(); ++j) {
            for (size_t k = 0; k < n; ++k) product[k] = std::conj(fa[k]) * fb[j][k];
            Fft(product, true);
            // Lag L sits at index L, negative lags wrap to the end.
            std::vector<double> out(lengthA + lengthB - 1);
            for (size_t k = 0; k < out.size(); ++k) {
                // With lengths 3 and 4, n is 8: k = 0 is lag -2, read at index 6, and k = 2 is lag
                // 0.
                long lag = static_cast<long>(k) - static_cast<long>(lengthA - 1);
                out[k] =
                    product[static_cast<size_t>(lag < 0 ? lag + static_cast<long>(n) : lag)].real();
            }
            pairs[i].push_back(std::move(out));
        }
    }
    return pairs;
}

}  // namespace tool
