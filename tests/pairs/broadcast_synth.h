// What a station's jingles, idents and adverts are played on: a state-variable filter a synth
// sweeps, a partial that rings away, a chord of detuned saws through a filter that closes as it
// dies, and the placing of a sound across the stereo.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "material.h"
#include "material_basics.h"

namespace pairs {

// The trapezoidal state-variable filter, low-pass and band-pass at once, which stays well behaved
// while its cutoff moves, as a synthesiser's sweeps.
class Swept {
  public:
    void Tune(double hz, double q, double rate) {
        const double g = std::tan(kPi * std::min(hz, 0.45 * rate) / rate);
        a1_ = 1 / (1 + g * (g + 1 / q));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }
    void Step(double x, double& low, double& band) {
        const double v3 = x - ic2_;
        const double v1 = a1_ * ic1_ + a2_ * v3;
        const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        band = v1, low = v2;
    }

  private:
    double a1_ = 1, a2_ = 0, a3_ = 0, ic1_ = 0, ic2_ = 0;
};

// The gains of a constant-power pan, 0 hard left and 1 hard right.
inline void Pan(double pan, double gain[2]) {
    gain[0] = std::cos(pan * kPi / 2);
    gain[1] = std::sin(pan * kPi / 2);
}

// Adds from `start` s a sine of `hz` and `amplitude` falling away with time constant `decay`, by
// a turning phasor, until it is 70 dB down or `out` ends, at `pan`.
void Partial(double hz, double amplitude, double decay, double start, double pan, double rate,
             Channels& out);

// A chord of `midi` notes from `start` s for `length` s, each two saws either side a few cents
// apart, rising in 3 ms and falling away with time constant `decay` and over the last 0.15 s;
// through a resonant low-pass on each side that opens to `bright` Hz at the attack and closes
// to a fifth of it with time constant `close`, as a brass stab's does.
void Stab(Random& random, const std::vector<int>& midi, double start, double length, double decay,
          double bright, double close, double level, double rate, Channels& out);

}  // namespace pairs
