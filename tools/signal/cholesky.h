// Solves A x = b for a symmetric positive definite A by Cholesky's factorisation: the long fit's
// normal equations where they are exact, and so not Toeplitz. Four rows are factored against
// each earlier one at a time, in vector registers, so that a matrix larger than the caches is
// read a quarter as often.
#pragma once

#include <cstddef>
#include <vector>

namespace tool {

// `a` is n by n, row by row; only its lower triangle is read, and it is overwritten with the
// factor. False, with `b` as it was, where A is not positive definite.
bool SolvePositiveDefinite(std::vector<double>& a, size_t n, std::vector<double>& b);

}  // namespace tool
