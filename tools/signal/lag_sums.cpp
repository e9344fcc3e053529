#include "signal/lag_sums.h"

#include <immintrin.h>

#include <algorithm>
#include <vector>

#include "signal/processor_features.h"

namespace tool {
namespace {

// Eight lags, from x, in one AVX register.
__attribute__((target("avx"))) void EightLagsAvx(const float* a, size_t n, const float* x,
                                                 float* out) {
    __m256 sum = _mm256_setzero_ps();
    for (size_t t = 0; t < n; ++t) {
        sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_set1_ps(a[t]), _mm256_loadu_ps(x + t)));
    }
    _mm256_storeu_ps(out, sum);
}

// Sixteen lags at a time in two AVX registers, then eight in one, as long as that many remain;
// answers the lags done. Each lane sums its lag's products in the order the plain loop does, so
// the sums are the same.
__attribute__((target("avx"))) size_t LagSumsAvx(const float* a, size_t n, const float* b,
                                                 size_t lags, float* out) {
    size_t l = 0;
    for (; l + 16 <= lags; l += 16) {
        __m256 low = _mm256_setzero_ps(), high = _mm256_setzero_ps();
        const float* x = b + l;
        for (size_t t = 0; t < n; ++t) {
            const __m256 weight = _mm256_set1_ps(a[t]);
            low = _mm256_add_ps(low, _mm256_mul_ps(weight, _mm256_loadu_ps(x + t)));
            high = _mm256_add_ps(high, _mm256_mul_ps(weight, _mm256_loadu_ps(x + t + 8)));
        }
        _mm256_storeu_ps(out + l, low);
        _mm256_storeu_ps(out + l + 8, high);
    }
    if (l + 8 <= lags) {
        EightLagsAvx(a, n, b + l, out + l);
        l += 8;
    }
    return l;
}

// Four lags, from x, in one register.
void FourLags(const float* a, size_t n, const float* x, float* out) {
    __m128 sum = _mm_setzero_ps();
    for (size_t t = 0; t < n; ++t) {
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(a[t]), _mm_loadu_ps(x + t)));
    }
    _mm_storeu_ps(out, sum);
}

}  // namespace

void LagSums(const float* a, size_t n, const float* b, size_t lags, float* out) {
    const bool avx = HasAvx();
    size_t l = avx ? LagSumsAvx(a, n, b, lags, out) : 0;
    // Two registers of four lags: each frame of `a` is broadcast once for eight products, and
    // the sums stay in registers until the last frame.
    for (; l + 8 <= lags; l += 8) {
        __m128 low = _mm_setzero_ps(), high = _mm_setzero_ps();
        const float* x = b + l;
        for (size_t t = 0; t < n; ++t) {
            const __m128 weight = _mm_set1_ps(a[t]);
            low = _mm_add_ps(low, _mm_mul_ps(weight, _mm_loadu_ps(x + t)));
            high = _mm_add_ps(high, _mm_mul_ps(weight, _mm_loadu_ps(x + t + 4)));
        }
        _mm_storeu_ps(out + l, low);
        _mm_storeu_ps(out + l + 4, high);
    }
    if (!avx) {
        for (; l + 4 <= lags; l += 4) FourLags(a, n, b + l, out + l);
    }
    if (l == lags) return;
    // The last lags from a copy padded with silence, a register's worth at once as well: one sum
    // at a time over the whole block cost as much as all the lags before them.
    thread_local std::vector<float> padded;
    const size_t rest = lags - l;
    padded.assign(n + 7, 0.0f);
    std::copy(b + l, b + l + n + rest - 1, padded.begin());
    float sums[8];
    if (avx) {
        EightLagsAvx(a, n, padded.data(), sums);
    } else {
        FourLags(a, n, padded.data(), sums);
    }
    std::copy(sums, sums + rest, out + l);
}

}  // namespace tool
