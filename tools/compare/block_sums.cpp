/*
 * Turns a level into decibels by table lookup, and accumulates the energies and the largest
 * residual of a block of frames. AddToBlock adds to what the block already holds, so one block may
 * be built up over several calls.
 */
#include "compare/block_sums.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tool {

double Decibels(double x) {
    constexpr size_t kSteps = 2048;
    // Built once, on the first call; the extra entry at 2048 is the upper end for interpolating
    // within the last step.
    static const std::vector<double> table = [] {
        std::vector<double> t(kSteps + 1);
        for (size_t i = 0; i <= kSteps; ++i) {
            t[i] = 10 * std::log10(0.5 + 0.5 * static_cast<double>(i) / kSteps);
        }
        return t;
    }();
    int exponent = 0;
    const double mantissa = std::frexp(x, &exponent);  // in [0.5, 1)
    const double at = (mantissa - 0.5) * 2 * kSteps;
    const auto i = std::min(static_cast<size_t>(at), kSteps - 1);
    const double within = at - static_cast<double>(i);
    // For x = 3, frexp gives 0.75 and exponent 2, so `at` is 1024 and the sum is 6.0206 - 1.2494 =
    // 4.7712 dB.
    return exponent * 3.0102999566398120 + table[i] + within * (table[i + 1] - table[i]);
}

// Two frames at a time, in two lanes summed at the end.
void AddToBlock(BlockSums& b, const double* y, const double* r, const double* x, size_t n) {
    __m128d expected = _mm_setzero_pd(), received = _mm_setzero_pd();
    __m128d residual = _mm_setzero_pd(), largest = _mm_setzero_pd(), sent = _mm_setzero_pd();
    // Every bit but the sign, so that the AND below leaves the residual's absolute value.
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    size_t t = 0;
    for (; t + 2 <= n; t += 2) {
        const __m128d fitted = _mm_loadu_pd(y + t), got = _mm_loadu_pd(r + t);
        const __m128d own = _mm_loadu_pd(x + t);
        const __m128d e = _mm_sub_pd(got, fitted);
        expected = _mm_add_pd(expected, _mm_mul_pd(fitted, fitted));
        received = _mm_add_pd(received, _mm_mul_pd(got, got));
        residual = _mm_add_pd(residual, _mm_mul_pd(e, e));
        largest = _mm_max_pd(largest, _mm_and_pd(e, magnitude));
        sent = _mm_add_pd(sent, _mm_mul_pd(own, own));
    }
    auto both = [](__m128d v) { return _mm_cvtsd_f64(v) + _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); };
    b.expected += both(expected);
    b.received += both(received);
    b.residual += both(residual);
    b.sent += both(sent);
    b.largest = std::max(
        {b.largest, _mm_cvtsd_f64(largest), _mm_cvtsd_f64(_mm_unpackhi_pd(largest, largest))});
    // Runs once when n is odd, for the last frame, which fills no pair.
    for (; t < n; ++t) {
        const double e = r[t] - y[t];
        b.expected += y[t] * y[t];
        b.received += r[t] * r[t];
        b.residual += e * e;
        b.largest = std::max(b.largest, std::fabs(e));
        b.sent += x[t] * x[t];
    }
}

}  // namespace tool
