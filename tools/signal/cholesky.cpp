/*
 * Factors A into a lower triangle L with A = L L', in place and row by row, then solves two
 * triangular systems for x. SolvePositiveDefinite takes rows in blocks of four: FourDots clears
 * the columns left of the block, and FactorRow finishes each row inside it. Rows must be finished
 * from the top down, as each one divides by the diagonals of those above.
 */
#include "signal/cholesky.h"

#include <emmintrin.h>

#include <cmath>

namespace tool {
namespace {

double Sum(__m128d v) {
    return _mm_cvtsd_f64(_mm_add_sd(v, _mm_unpackhi_pd(v, v)));
}

// out[r] = sum over k < n of rows[r][k] * with[k], for four rows.
void FourDots(const double* const rows[4], const double* with, size_t n, double out[4]) {
    __m128d s0 = _mm_setzero_pd(), s1 = _mm_setzero_pd(), s2 = _mm_setzero_pd(),
            s3 = _mm_setzero_pd();
    size_t k = 0;
    for (; k + 2 <= n; k += 2) {
        const __m128d w = _mm_loadu_pd(with + k);
        s0 = _mm_add_pd(s0, _mm_mul_pd(_mm_loadu_pd(rows[0] + k), w));
        s1 = _mm_add_pd(s1, _mm_mul_pd(_mm_loadu_pd(rows[1] + k), w));
        s2 = _mm_add_pd(s2, _mm_mul_pd(_mm_loadu_pd(rows[2] + k), w));
        s3 = _mm_add_pd(s3, _mm_mul_pd(_mm_loadu_pd(rows[3] + k), w));
    }
    out[0] = Sum(s0), out[1] = Sum(s1), out[2] = Sum(s2), out[3] = Sum(s3);
    // An odd n leaves one product, added after the lanes are folded.
    for (; k < n; ++k) {
        for (int r = 0; r < 4; ++r) out[r] += rows[r][k] * with[k];
    }
}

double Dot(const double* a, const double* b, size_t n) {
    __m128d s = _mm_setzero_pd();
    size_t k = 0;
    for (; k + 2 <= n; k += 2)
        s = _mm_add_pd(s, _mm_mul_pd(_mm_loadu_pd(a + k), _mm_loadu_pd(b + k)));
    double sum = Sum(s);
    for (; k < n; ++k) sum += a[k] * b[k];
    return sum;
}

// One row of the factor from the rows above it, from column `from` on.
bool FactorRow(double* a, size_t n, size_t i, size_t from) {
    // For rows (4, 2) and (2, 5): row 0 becomes 2, row 1 gets 2 / 2 = 1, then the root of 5 - 1 =
    // 4, which is 2.
    double* row = a + i * n;
    for (size_t j = from; j < i; ++j) {
        const double* above = a + j * n;
        row[j] = (row[j] - Dot(row, above, j)) / above[j];
    }
    const double diagonal = row[i] - Dot(row, row, i);
    // Written as a negation so that a NaN fails too.
    if (!(diagonal > 0)) return false;
    row[i] = std::sqrt(diagonal);
    return true;
}

}  // namespace

bool SolvePositiveDefinite(std::vector<double>& a, size_t n, std::vector<double>& b) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        double* rows[4] = {&a[i * n], &a[(i + 1) * n], &a[(i + 2) * n], &a[(i + 3) * n]};
        const double* const read[4] = {rows[0], rows[1], rows[2], rows[3]};
        for (size_t j = 0; j < i; ++j) {
            const double* above = &a[j * n];
            double dots[4];
            FourDots(read, above, j, dots);
            for (int r = 0; r < 4; ++r) rows[r][j] = (rows[r][j] - dots[r]) / above[j];
        }
        // One row at a time, since row i + 1 needs the finished row i; columns before i are
        // already done.
        for (size_t r = 0; r < 4; ++r) {
            if (!FactorRow(a.data(), n, i + r, i)) return false;
        }
    }
    // With n = 10, rows 8 and 9 come here and start from column 0.
    for (; i < n; ++i) {
        if (!FactorRow(a.data(), n, i, 0)) return false;
    }
    // L y = b, then L' x = y.
    std::vector<double> x = b;
    // Entries before r already hold y, those from r on still hold b.
    for (size_t r = 0; r < n; ++r) x[r] = (x[r] - Dot(&a[r * n], x.data(), r)) / a[r * n + r];
    // Tests before it decrements, so the unsigned index ends after row 0.
    for (size_t r = n; r-- > 0;) {
        double sum = x[r];
        for (size_t k = r + 1; k < n; ++k) sum -= a[k * n + r] * x[k];
        x[r] = sum / a[r * n + r];
    }
    // b changes only here, once nothing can fail any more.
    b.swap(x);
    return true;
}

}  // namespace tool
