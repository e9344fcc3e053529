#include "signal/fft.h"

#include <immintrin.h>

#include <cmath>
#include <map>
#include <memory>

#include "signal/processor_features.h"
#include "util/numbers.h"

namespace tool {

size_t PowerOfTwoAtLeast(size_t n) {
    size_t size = 1;
    while (size < n) size <<= 1;
    return size;
}

namespace {

using Complex = std::complex<double>;

// One pass of butterflies over blocks of 2 * half; `w` holds e^(-2 pi i k / (2 half)) for
// k < half, its imaginary parts times `sign`. The products are written out: std::complex's own
// multiplication guards against infinities this data never holds, at several times the cost.
void ButterfliesPlain(Complex* data, size_t n, size_t half, const Complex* w, double sign) {
    for (size_t start = 0; start < n; start += 2 * half) {
        Complex* low = data + start;
        Complex* high = low + half;
        for (size_t k = 0; k < half; ++k) {
            const double wr = w[k].real();
            const double wi = sign * w[k].imag();
            const double hr = high[k].real(), hi = high[k].imag();
            const double oddR = hr * wr - hi * wi, oddI = hr * wi + hi * wr;
            const double lr = low[k].real(), li = low[k].imag();
            low[k] = {lr + oddR, li + oddI};
            high[k] = {lr - oddR, li - oddI};
        }
    }
}

// The same, two butterflies at a time, with the same products and sums in the same order: the
// result does not depend on which of the two ran.
__attribute__((target("avx"))) void ButterfliesAvx(Complex* data, size_t n, size_t half,
                                                   const Complex* w, double sign) {
    const __m256d signs = _mm256_set_pd(sign, sign, sign, sign);
    double* d = reinterpret_cast<double*>(data);
    const double* t = reinterpret_cast<const double*>(w);
    for (size_t start = 0; start < n; start += 2 * half) {
        double* low = d + 2 * start;
        double* high = low + 2 * half;
        for (size_t k = 0; k < half; k += 2) {
            const __m256d twiddle = _mm256_loadu_pd(t + 2 * k);
            const __m256d wr = _mm256_movedup_pd(twiddle);
            const __m256d wi = _mm256_mul_pd(signs, _mm256_permute_pd(twiddle, 0xF));
            const __m256d h = _mm256_loadu_pd(high + 2 * k);
            const __m256d swapped = _mm256_permute_pd(h, 0x5);
            // hr wr - hi wi and hi wr + hr wi, for both.
            const __m256d odd = _mm256_addsub_pd(_mm256_mul_pd(h, wr), _mm256_mul_pd(swapped, wi));
            const __m256d l = _mm256_loadu_pd(low + 2 * k);
            _mm256_storeu_pd(low + 2 * k, _mm256_add_pd(l, odd));
            _mm256_storeu_pd(high + 2 * k, _mm256_sub_pd(l, odd));
        }
    }
}

// One pass of the transform by decimation in frequency, which takes its input in order and
// leaves its output in bit-reversed order: the sum and the twiddled difference of each pair.
void SplitsPlain(Complex* data, size_t n, size_t half, const Complex* w) {
    for (size_t start = 0; start < n; start += 2 * half) {
        Complex* low = data + start;
        Complex* high = low + half;
        for (size_t k = 0; k < half; ++k) {
            const double wr = w[k].real(), wi = w[k].imag();
            const double lr = low[k].real(), li = low[k].imag();
            const double hr = high[k].real(), hi = high[k].imag();
            const double dr = lr - hr, di = li - hi;
            low[k] = {lr + hr, li + hi};
            high[k] = {dr * wr - di * wi, dr * wi + di * wr};
        }
    }
}

__attribute__((target("avx"))) void SplitsAvx(Complex* data, size_t n, size_t half,
                                              const Complex* w) {
    double* d = reinterpret_cast<double*>(data);
    const double* t = reinterpret_cast<const double*>(w);
    for (size_t start = 0; start < n; start += 2 * half) {
        double* low = d + 2 * start;
        double* high = low + 2 * half;
        for (size_t k = 0; k < half; k += 2) {
            const __m256d twiddle = _mm256_loadu_pd(t + 2 * k);
            const __m256d wr = _mm256_movedup_pd(twiddle);
            const __m256d wi = _mm256_permute_pd(twiddle, 0xF);
            const __m256d l = _mm256_loadu_pd(low + 2 * k);
            const __m256d h = _mm256_loadu_pd(high + 2 * k);
            const __m256d difference = _mm256_sub_pd(l, h);
            const __m256d swapped = _mm256_permute_pd(difference, 0x5);
            _mm256_storeu_pd(low + 2 * k, _mm256_add_pd(l, h));
            _mm256_storeu_pd(high + 2 * k, _mm256_addsub_pd(_mm256_mul_pd(difference, wr),
                                                            _mm256_mul_pd(swapped, wi)));
        }
    }
}

}  // namespace

FftPlan::FftPlan(size_t size) : size_(size), twiddles_(size > 1 ? size - 1 : 0) {
    for (size_t i = 1, j = 0; i < size; ++i) {
        size_t bit = size >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) swaps_.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(j)});
    }
    // Each pass's twiddles side by side, so that a pass reads them in order.
    for (size_t half = 1, stride = size / 2; half < size; half <<= 1, stride >>= 1) {
        for (size_t k = 0; k < half; ++k) {
            twiddles_[half - 1 + k] = std::polar(
                1.0, -2 * kPi * static_cast<double>(k * stride) / static_cast<double>(size));
        }
    }
}

void FftPlan::Transform(std::complex<double>* data, bool inverse) const {
    for (const auto& [i, j] : swaps_) std::swap(data[i], data[j]);
    Combine(data, inverse);
}

void FftPlan::ForwardScrambled(std::complex<double>* data) const {
    const size_t n = Size();
    const bool avx = HasAvx();
    for (size_t half = n / 2; half >= 1; half >>= 1) {
        const Complex* w = &twiddles_[half - 1];
        if (avx && half >= 2) {
            SplitsAvx(data, n, half, w);
        } else {
            SplitsPlain(data, n, half, w);
        }
    }
}

void FftPlan::Combine(std::complex<double>* data, bool inverse) const {
    const size_t n = Size();
    const double sign = inverse ? -1 : 1;
    const bool avx = HasAvx();
    for (size_t half = 1; half < n; half <<= 1) {
        const Complex* w = &twiddles_[half - 1];
        if (avx && half >= 2) {
            ButterfliesAvx(data, n, half, w, sign);
        } else {
            ButterfliesPlain(data, n, half, w, sign);
        }
    }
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
