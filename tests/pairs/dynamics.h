// A broadcast chain's dynamics, the same gain on every channel so that the image holds still and
// a mono voice stays mono: a compressor that brings loud and soft words together, and a limiter
// that looks ahead so that no peak passes its ceiling. Both are cheap over ten minutes: the
// compressor finds its gain every 64 frames and the limiter every 32, each drawing it between.
#pragma once

#include "material.h"

namespace pairs {

// The gain reduction, in dB, of a compressor of `ratio` whose level stands `overDb` above its
// threshold: none below a soft knee of 6 dB about it, the ratio's above, a parabola between.
double KneeReduction(double overDb, double ratio);

struct Compressor {
    double thresholdDb;  // where it begins to act, a soft knee of 6 dB about it
    double ratio;
    double attack, release;  // the peak detector's, s
    double makeupDb;

    void Run(double rate, Channels& x) const;
};

// Brings every peak of `x` to `ceiling` or under, the gain let back up over `release` s after:
// the gain is found at the start of each block of 32 frames, no more than that block's peak and
// the last block's allow, and drawn straight between, so that it is down in time for a peak a
// block ahead and never lets one by.
void Limit(double ceiling, double release, double rate, Channels& x);

// Drives `x` `driveDb` over `ceiling` into the limiter, as a station that wants to sound loud
// drives its own.
void Drive(double ceiling, double driveDb, double release, double rate, Channels& x);

}  // namespace pairs
