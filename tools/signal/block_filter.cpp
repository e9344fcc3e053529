#include "signal/block_filter.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace tool {
namespace {

using Complex = std::complex<double>;

Complex Times(Complex a, Complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

}  // namespace

BlockFilter::BlockFilter(const std::vector<double>& taps, size_t centre)
    : taps_(taps), centre_(centre), transforms_(kSizesTried) {}

BlockFilter::Transform& BlockFilter::TransformFor(size_t frames) {
    // Each transform gives two stretches of its size less the filter's overlap.
    const size_t shortest = std::max<size_t>(64, PowerOfTwoAtLeast(2 * taps_.size()));
    size_t best = 0;
    double leastCost = 0;
    for (size_t i = 0, size = shortest; i < kSizesTried; ++i, size *= 2) {
        const size_t stretches = 2 * (size - (taps_.size() - 1));
        const double transforms = std::ceil(static_cast<double>(frames) / stretches);
        const double cost = transforms * static_cast<double>(size) * std::log2(size);
        if (i == 0 || cost < leastCost) {
            best = i;
            leastCost = cost;
        }
    }
    std::unique_ptr<Transform>& kept = transforms_[best];
    if (!kept) {
        kept = std::make_unique<Transform>(shortest << best);
        for (size_t k = 0; k < taps_.size(); ++k) kept->response[k] = taps_[k];
        kept->plan.ForwardScrambled(kept->response.data());
    }
    return *kept;
}

void BlockFilter::Apply(const std::vector<double>& sent, size_t frames, size_t margin,
                        std::vector<double>& out) {
    out.resize(frames);
    const size_t count = taps_.size();
    if (count <= kLongestDirect) {
        // Four frames at a time, their sums independent and kept in two registers: a sum per
        // frame would wait on itself, a pass per tap would store every frame once a tap. Each
        // frame's taps are summed in order, as the plain loop below sums them.
        const double* taps = taps_.data();
        const double* s = &sent[margin + centre_];
        size_t t = 0;
        for (; t + 4 <= frames; t += 4) {
            __m128d low = _mm_setzero_pd(), high = _mm_setzero_pd();
            for (size_t k = 0; k < count; ++k) {
                const __m128d tap = _mm_set1_pd(taps[k]);
                const double* x = s + t - k;
                low = _mm_add_pd(low, _mm_mul_pd(tap, _mm_loadu_pd(x)));
                high = _mm_add_pd(high, _mm_mul_pd(tap, _mm_loadu_pd(x + 2)));
            }
            _mm_storeu_pd(&out[t], low);
            _mm_storeu_pd(&out[t + 2], high);
        }
        for (; t < frames; ++t) {
            double y = 0;
            for (size_t k = 0; k < count; ++k) y += taps[k] * s[t - k];
            out[t] = y;
        }
        return;
    }
    // Two stretches in one transform, as its real and imaginary parts: the filter is real.
    Transform& transform = TransformFor(frames);
    const FftPlan& plan = transform.plan;
    const std::vector<Complex>& response = transform.response;
    const size_t stretch = plan.Size() - (count - 1);
    work_.resize(plan.Size());
    const size_t before = count - 1 - centre_;
    for (size_t done = 0; done < frames;) {
        const size_t first = std::min(stretch, frames - done);
        const size_t second = std::min(stretch, frames - done - first);
        std::fill(work_.begin(), work_.end(), Complex());
        const double* a = &sent[margin + done - before];
        for (size_t i = 0; i < first + count - 1; ++i) work_[i] = a[i];
        if (second > 0) {
            const double* b = a + first;
            for (size_t i = 0; i < second + count - 1; ++i) work_[i].imag(b[i]);
        }
        plan.ForwardScrambled(work_.data());
        for (size_t k = 0; k < work_.size(); ++k) work_[k] = Times(work_[k], response[k]);
        plan.InverseFromScrambled(work_.data());
        for (size_t t = 0; t < first; ++t) out[done + t] = work_[count - 1 + t].real();
        for (size_t t = 0; t < second; ++t) out[done + first + t] = work_[count - 1 + t].imag();
        done += first + second;
    }
}

}  // namespace tool
