// A block of the aligned pair summed up for the residual judge: each channel's energies and its
// largest residual sample, two frames at a time.
#pragma once

#include <cstddef>

namespace tool {

// 10 log10(x) for x > 0, within a millionth of a decibel, from x's binary exponent and a table
// of its mantissa's logarithm: a call to the library's for every block of every channel was a
// twentieth of the comparison's time, and the floor's histogram needs only tenths.
double Decibels(double x);

// One channel's block of the aligned pair.
struct BlockSums {
    double expected = 0;  // energy of SENT through the fitted filter
    double received = 0;
    double residual = 0;
    double largest = 0;  // the largest residual sample
    double sent = 0;     // energy of SENT itself, at its own level
};

// Adds n frames to a block's sums: SENT through the filter y, RECEIVED r, SENT itself x.
void AddToBlock(BlockSums& b, const double* y, const double* r, const double* x, size_t n);

}  // namespace tool
