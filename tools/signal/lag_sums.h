// Sums of products of a short signal with a longer one at a run of lags, as a correlation near
// its peak needs them: out[l] = sum over t < n of a[t] * b[l + t], for l < lags. Eight lags at a
// time in vector registers (sixteen where the processor has AVX), each summed over t in order,
// so the result is the plain loop's.
#pragma once

#include <cstddef>

namespace tool {

// `b` holds at least n + lags - 1 samples.
void LagSums(const float* a, size_t n, const float* b, size_t lags, float* out);

}  // namespace tool
