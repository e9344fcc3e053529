// The sums of products a resampler spends its time in, written for the vector units a processor
// has: SSE2, which the tool requires, and AVX where the processor and the system offer it, which
// does twice the work per instruction. The two sum in another order, so their last bits may
// differ; each is the same from run to run.
#pragma once

#include <cstddef>

namespace tool {

struct DotKernels {
    // The sum of samples[i] * coefficients[i] for i < count; `count` is a multiple of 8 and
    // `coefficients` 16-byte aligned.
    float (*one)(const float* samples, const float* coefficients, size_t count);
    // The same for two signals through the same coefficients, each coefficient loaded once.
    void (*two)(const float* first, const float* second, const float* coefficients, size_t count,
                float& firstSum, float& secondSum);
    // The same through the coefficients `weight` of the way from `row` to the row that follows
    // it, `count` further on: a phase between two of a resampler's table.
    void (*twoBetween)(const float* first, const float* second, const float* row, float weight,
                       size_t count, float& firstSum, float& secondSum);
};

// The fastest kernels this processor runs, found once.
const DotKernels& FastestDotKernels();
// The SSE2 kernels, which every processor the tool runs on has.
const DotKernels& Sse2DotKernels();

}  // namespace tool
