// The short sounds of a stadium: the referee's pea whistle from the pitch, echoing off the stands,
// and the claps of many hands, each side of the crowd its own.
#pragma once

#include <vector>

#include "material.h"
#include "sports_plan.h"

namespace pairs {

// A referee's whistle: its tone of 2.3-3.7 kHz, and the warble of the pea rattling inside it, 18-35
// times a second, which moves the tone by 2-5% and its strength by a third to a half.
struct Whistle {
    double hz, warble, swing, flutter;
    static Whistle Drawn(Random& random);
};

// Adds `blow` to `out` from the pitch, off the middle and with two echoes off the stands, one to
// either side, at a peak of about `peak`: a short blast of 0.2-0.4 s, two of 0.15-0.3 s, or a
// long one of 0.6-1 s.
void BlowWhistle(Random& random, const Whistle& whistle, const Blow& blow, double peak, double rate,
                 Channels& out);

// Claps of many hands over a stretch, each a burst of a few ms of noise shaped by how the hands
// meet, cupped or flat, in one side or the other; made into sound and added at once.
class Clapping {
  public:
    Clapping(double from, double to, double rate);

    // A clap at `at` s of `amplitude`, in `side`.
    void Clap(Random& random, double at, double amplitude, size_t side);

    // The claps, at an RMS of `rms` over the stretch both sides together, added to `out`.
    void AddTo(Random& random, double rms, Channels& out) const;

  private:
    static constexpr size_t kHands = 3;
    double from_, rate_;
    size_t first_;
    std::vector<double> bursts_[2][kHands];  // each side's claps, by the hands' shapes
};

// A round of applause over `span`: claps from all over the stands, hundreds a second at its
// height, reached within 0.2 s and fading over its last second, a few near hands louder than the
// rest; at an RMS of `rms` over the span, both sides together.
void Applaud(Random& random, const Span& span, double rms, double rate, Channels& out);

}  // namespace pairs
