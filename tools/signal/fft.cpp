#include "signal/fft.h"

#include <cmath>

#include "util/numbers.h"

namespace tool {

size_t PowerOfTwoAtLeast(size_t n) {
    size_t size = 1;
    while (size < n) size <<= 1;
    return size;
}

void Fft(std::vector<std::complex<double>>& data, bool inverse) {
    const size_t n = data.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(data[i], data[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = 2 * kPi / static_cast<double>(length) * (inverse ? 1 : -1);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t start = 0; start < n; start += length) {
            std::complex<double> w(1, 0);
            for (size_t k = 0; k < length / 2; ++k) {
                std::complex<double> even = data[start + k];
                std::complex<double> odd = data[start + k + length / 2] * w;
                data[start + k] = even + odd;
                data[start + k + length / 2] = even - odd;
                w *= step;
            }
        }
    }
    if (inverse) {
        for (std::complex<double>& value : data) value /= static_cast<double>(n);
    }
}

std::vector<double> CrossCorrelation(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.empty() || b.empty()) return {};
    return CrossCorrelations({a}, {b})[0][0];
}

std::vector<std::vector<std::vector<double>>> CrossCorrelations(
    const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
    std::vector<std::vector<std::vector<double>>> pairs(a.size());
    if (a.empty() || b.empty() || a[0].empty() || b[0].empty()) return pairs;
    const size_t lengthA = a[0].size();
    const size_t lengthB = b[0].size();
    const size_t n = PowerOfTwoAtLeast(lengthA + lengthB);
    auto transform = [n](const std::vector<double>& x) {
        std::vector<std::complex<double>> f(n);
        for (size_t i = 0; i < x.size(); ++i) f[i] = x[i];
        Fft(f, false);
        return f;
    };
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
