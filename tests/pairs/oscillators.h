// The saw and the square the synthesised kinds of material play, their steps rounded over a
// sample or two.
#pragma once

#include <cmath>

namespace pairs {

// The correction a naive oscillator needs about each of its steps, which keeps most of what would
// fold back from above half the rate out of a saw or a square.
inline double PolyBlep(double phase, double step) {
    if (phase < step) {
        const double t = phase / step;
        return t + t - t * t - 1;
    }
    if (phase > 1 - step) {
        const double t = (phase - 1) / step;
        return t * t + t + t + 1;
    }
    return 0;
}

// A saw and a square at `phase` in [0, 1), moving on by `step` a sample.
inline double Saw(double phase, double step) {
    return 2 * phase - 1 - PolyBlep(phase, step);
}

inline double Square(double phase, double step) {
    double half = phase + 0.5;
    half -= std::floor(half);
    return (phase < 0.5 ? 1 : -1) + PolyBlep(phase, step) - PolyBlep(half, step);
}

}  // namespace pairs
