/*
 * Multiplies float samples by filter coefficients and sums the products, for one signal or for two
 * at once, with the coefficients as stored or interpolated between two rows. Each of these three
 * sums has an SSE2 and an AVX version, and the two functions at the end hand them out as tables of
 * function pointers. Callers go through a table, so the processor check sits in one place. The
 * count must be a multiple of 8: no loop here handles a shorter remainder.
 */
#include "signal/dot_kernels.h"

#include <immintrin.h>

#include "signal/processor_features.h"

namespace tool {
namespace {

// Two sums' lanes folded together, a's in the low half and b's in the high: each lane pair
// added in the same order whichever kernel summed them.
inline void FoldTwo(__m128 a, __m128 b, float& firstSum, float& secondSum) {
    // Adds lane 0 to lane 2 and lane 1 to lane 3, for a and b together. With a = 1, 2, 3, 4 and b
    // = 10, 20, 30, 40 the pairs are 4, 40, 6, 60, and the next step leaves 10 and 100 in the two
    // low lanes.
    const __m128 pairs =
        _mm_add_ps(_mm_unpacklo_ps(a, b), _mm_unpackhi_ps(a, b));        // a01 b01 a23 b23
    const __m128 sums = _mm_add_ps(pairs, _mm_movehl_ps(pairs, pairs));  // a b
    firstSum = _mm_cvtss_f32(sums);
    secondSum = _mm_cvtss_f32(_mm_shuffle_ps(sums, sums, 1));
}

// The same from eight lanes each, their halves added first.
__attribute__((target("avx"))) inline void FoldTwoAvx(__m256 a, __m256 b, float& firstSum,
                                                      float& secondSum) {
    // The cast takes lanes 0 to 3 and the extract lanes 4 to 7, so that FoldTwo gets four lanes
    // for each sum.
    FoldTwo(_mm_add_ps(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1)),
            _mm_add_ps(_mm256_castps256_ps128(b), _mm256_extractf128_ps(b, 1)), firstSum,
            secondSum);
}

// The sum of `count` products, four lanes at a time; `count` is a multiple of 8 and
// `coefficients` is 16-byte aligned. Four sums run side by side, so that each addition need not
// wait for the one before it.
float DotSse2(const float* samples, const float* coefficients, size_t count) {
    // Lane group k of every 16 products goes to sums[k]; the groups meet only after the loop.
    __m128 sums[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        for (size_t lane = 0; lane < 4; ++lane) {
            sums[lane] =
                _mm_add_ps(sums[lane], _mm_mul_ps(_mm_loadu_ps(samples + i + 4 * lane),
                                                  _mm_load_ps(coefficients + i + 4 * lane)));
        }
    }
    // A multiple of 8 leaves either nothing or exactly 8 products, which two registers cover: 24
    // is one pass of 16 and this step.
    if (i < count) {
        sums[0] = _mm_add_ps(sums[0],
                             _mm_mul_ps(_mm_loadu_ps(samples + i), _mm_load_ps(coefficients + i)));
        sums[1] = _mm_add_ps(
            sums[1], _mm_mul_ps(_mm_loadu_ps(samples + i + 4), _mm_load_ps(coefficients + i + 4)));
    }
    // Folds four registers to one, then lanes 2 and 3 onto 0 and 1, then lane 1 onto lane 0. Float
    // addition rounds, so another order of these steps could change the last bits of the result.
    __m128 sum = _mm_add_ps(_mm_add_ps(sums[0], sums[1]), _mm_add_ps(sums[2], sums[3]));
    sum = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));
    sum = _mm_add_ss(sum, _mm_shuffle_ps(sum, sum, 1));
    return _mm_cvtss_f32(sum);
}

// Two signals through the same coefficients at once: each coefficient is loaded once for both.
void Dot2Sse2(const float* first, const float* second, const float* coefficients, size_t count,
              float& firstSum, float& secondSum) {
    // Two registers for each signal: a0 and b0 take the first four products of every eight, a1 and
    // b1 the other four.
    __m128 a0 = _mm_setzero_ps();
    __m128 a1 = _mm_setzero_ps();
    __m128 b0 = _mm_setzero_ps();
    __m128 b1 = _mm_setzero_ps();
    // Steps by 8, the unit count is a multiple of, so no tail is needed here, unlike in the AVX
    // version, which steps by 16.
    for (size_t i = 0; i < count; i += 8) {
        // An aligned load, which faults on an address that is not a multiple of 16 bytes; the
        // samples are loaded unaligned, as a filter may start at any of them.
        __m128 c0 = _mm_load_ps(coefficients + i);
        __m128 c1 = _mm_load_ps(coefficients + i + 4);
        a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_loadu_ps(first + i), c0));
        a1 = _mm_add_ps(a1, _mm_mul_ps(_mm_loadu_ps(first + i + 4), c1));
        b0 = _mm_add_ps(b0, _mm_mul_ps(_mm_loadu_ps(second + i), c0));
        b1 = _mm_add_ps(b1, _mm_mul_ps(_mm_loadu_ps(second + i + 4), c1));
    }
    FoldTwo(_mm_add_ps(a0, a1), _mm_add_ps(b0, b1), firstSum, secondSum);
}

// Eight lanes at a time, two sums side by side.
__attribute__((target("avx"))) float DotAvx(const float* samples, const float* coefficients,
                                            size_t count) {
    // The target attribute lets this one function use AVX instructions whatever the rest of the
    // file is built for. It must run only where the processor has them, which FastestDotKernels
    // checks.
    __m256 first = _mm256_setzero_ps();
    __m256 second = _mm256_setzero_ps();
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        // Unaligned loads for the coefficients as well: their 16-byte alignment is not the 32
        // bytes an aligned AVX load would need.
        first = _mm256_add_ps(
            first, _mm256_mul_ps(_mm256_loadu_ps(samples + i), _mm256_loadu_ps(coefficients + i)));
        second = _mm256_add_ps(second, _mm256_mul_ps(_mm256_loadu_ps(samples + i + 8),
                                                     _mm256_loadu_ps(coefficients + i + 8)));
    }
    // The last 8 products fill one whole register, so they go to the first sum alone.
    if (i < count) {
        first = _mm256_add_ps(
            first, _mm256_mul_ps(_mm256_loadu_ps(samples + i), _mm256_loadu_ps(coefficients + i)));
    }
    // From eight lanes in each of two sums down to one: the sums are added, then the upper half
    // onto the lower, then the four lanes left as in DotSse2.
    __m256 both = _mm256_add_ps(first, second);
    __m128 sum = _mm_add_ps(_mm256_castps256_ps128(both), _mm256_extractf128_ps(both, 1));
    sum = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));
    sum = _mm_add_ss(sum, _mm_shuffle_ps(sum, sum, 1));
    return _mm_cvtss_f32(sum);
}

__attribute__((target("avx"))) void Dot2Avx(const float* first, const float* second,
                                            const float* coefficients, size_t count,
                                            float& firstSum, float& secondSum) {
    __m256 a0 = _mm256_setzero_ps();
    __m256 a1 = _mm256_setzero_ps();
    __m256 b0 = _mm256_setzero_ps();
    __m256 b1 = _mm256_setzero_ps();
    // Declared outside the loop because the step after it goes on from where the loop stopped.
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m256 c0 = _mm256_loadu_ps(coefficients + i);
        __m256 c1 = _mm256_loadu_ps(coefficients + i + 8);
        a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_loadu_ps(first + i), c0));
        a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_loadu_ps(first + i + 8), c1));
        b0 = _mm256_add_ps(b0, _mm256_mul_ps(_mm256_loadu_ps(second + i), c0));
        b1 = _mm256_add_ps(b1, _mm256_mul_ps(_mm256_loadu_ps(second + i + 8), c1));
    }
    // Here count was an odd multiple of 8; a1 and b1 get nothing more.
    if (i < count) {
        __m256 c0 = _mm256_loadu_ps(coefficients + i);
        a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_loadu_ps(first + i), c0));
        b0 = _mm256_add_ps(b0, _mm256_mul_ps(_mm256_loadu_ps(second + i), c0));
    }
    FoldTwoAvx(_mm256_add_ps(a0, a1), _mm256_add_ps(b0, b1), firstSum, secondSum);
}

// Two signals through the coefficients between `row` and the row after it, `weight` of the way
// to that one: each coefficient is interpolated once for both signals, where two sums with each
// row would load every sample twice.
void Dot2BetweenSse2(const float* first, const float* second, const float* row, float weight,
                     size_t count, float& firstSum, float& secondSum) {
    // Rows lie end to end, count floats each, so row must have another row after it, which is read
    // even at weight 0. As count is a multiple of 8, next is 16-byte aligned whenever row is.
    const float* next = row + count;
    const __m128 w = _mm_set1_ps(weight);
    __m128 a0 = _mm_setzero_ps();
    __m128 a1 = _mm_setzero_ps();
    __m128 b0 = _mm_setzero_ps();
    __m128 b1 = _mm_setzero_ps();
    for (size_t i = 0; i < count; i += 8) {
        const __m128 r0 = _mm_load_ps(row + i);
        const __m128 r1 = _mm_load_ps(row + i + 4);
        // Row plus weight times the difference: 2 in this row and 4 in the next at weight 0.25
        // give 2 + 0.25 * 2 = 2.5. Weight 0 gives this row's coefficient.
        const __m128 c0 = _mm_add_ps(r0, _mm_mul_ps(w, _mm_sub_ps(_mm_load_ps(next + i), r0)));
        const __m128 c1 = _mm_add_ps(r1, _mm_mul_ps(w, _mm_sub_ps(_mm_load_ps(next + i + 4), r1)));
        a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_loadu_ps(first + i), c0));
        a1 = _mm_add_ps(a1, _mm_mul_ps(_mm_loadu_ps(first + i + 4), c1));
        b0 = _mm_add_ps(b0, _mm_mul_ps(_mm_loadu_ps(second + i), c0));
        b1 = _mm_add_ps(b1, _mm_mul_ps(_mm_loadu_ps(second + i + 4), c1));
    }
    FoldTwo(_mm_add_ps(a0, a1), _mm_add_ps(b0, b1), firstSum, secondSum);
}

__attribute__((target("avx"))) void Dot2BetweenAvx(const float* first, const float* second,
                                                   const float* row, float weight, size_t count,
                                                   float& firstSum, float& secondSum) {
    // The same layout as in Dot2BetweenSse2, with no alignment needed, as every load below is an
    // unaligned one.
    const float* next = row + count;
    const __m256 w = _mm256_set1_ps(weight);
    __m256 a0 = _mm256_setzero_ps();
    __m256 a1 = _mm256_setzero_ps();
    __m256 b0 = _mm256_setzero_ps();
    __m256 b1 = _mm256_setzero_ps();
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256 r0 = _mm256_loadu_ps(row + i);
        const __m256 c0 =
            _mm256_add_ps(r0, _mm256_mul_ps(w, _mm256_sub_ps(_mm256_loadu_ps(next + i), r0)));
        a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_loadu_ps(first + i), c0));
        b0 = _mm256_add_ps(b0, _mm256_mul_ps(_mm256_loadu_ps(second + i), c0));
        const __m256 r1 = _mm256_loadu_ps(row + i + 8);
        const __m256 c1 =
            _mm256_add_ps(r1, _mm256_mul_ps(w, _mm256_sub_ps(_mm256_loadu_ps(next + i + 8), r1)));
        a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_loadu_ps(first + i + 8), c1));
        b1 = _mm256_add_ps(b1, _mm256_mul_ps(_mm256_loadu_ps(second + i + 8), c1));
    }
    // The remaining 8 coefficients are interpolated in the same way before they are used, and only
    // the first sum of each signal takes them.
    if (i < count) {
        const __m256 r0 = _mm256_loadu_ps(row + i);
        const __m256 c0 =
            _mm256_add_ps(r0, _mm256_mul_ps(w, _mm256_sub_ps(_mm256_loadu_ps(next + i), r0)));
        a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_loadu_ps(first + i), c0));
        b0 = _mm256_add_ps(b0, _mm256_mul_ps(_mm256_loadu_ps(second + i), c0));
    }
    FoldTwoAvx(_mm256_add_ps(a0, a1), _mm256_add_ps(b0, b1), firstSum, secondSum);
}

}  // namespace

const DotKernels& Sse2DotKernels() {
    // Filled by position, so the functions must stand in the order of the fields of DotKernels.
    // The table is static, and the reference returned stays valid after the call.
    static const DotKernels kernels = {DotSse2, Dot2Sse2, Dot2BetweenSse2};
    return kernels;
}

const DotKernels& FastestDotKernels() {
    // Building this table only stores addresses and runs no AVX instruction, so it may exist on a
    // processor without AVX.
    static const DotKernels avx = {DotAvx, Dot2Avx, Dot2BetweenAvx};
    // Without AVX this is the very table Sse2DotKernels returns, not a copy of it.
    return HasAvx() ? avx : Sse2DotKernels();
}

}  // namespace tool
