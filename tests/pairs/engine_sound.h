// What a car plays through a pair of its cabin's speakers as it drives: the engine's firing
// orders, its crackle as the throttle lifts, and the electric drive's tone.
#pragma once

#include <cstddef>

#include "engine_drive.h"
#include "material.h"

namespace pairs {

// The pair of speakers: the one farther away, heard `delay` frames later and a few dB quieter.
struct Speakers {
    size_t later = 1;
    size_t delay = 0;
    double apartDb = 0;

    // Adds frame `at` of the sound, `nearer` and `farther` as each speaker plays it, to `out`,
    // whose frame i the nearer side plays at frame i + delay of the sound.
    void Add(size_t at, double nearer, double farther, Channels& out) const {
        const size_t frames = out[0].size();
        if (at < frames) out[later][at] += farther;
        if (at >= delay && at - delay < frames) out[1 - later][at - delay] += nearer;
    }
};

Speakers PlaceSpeakers(Random& random, double rate);

// Adds the engine's orders and crackle and the electric drive's tone, as `drive` has them, to
// `out`, at a level where full load at 6000 rpm sums to about 1 on the nearer side; `drive` runs
// `speakers.delay` frames beyond `out`.
void AddCarSound(Random& random, const Drive& drive, const Speakers& speakers, double rate,
                 Channels& out);

}  // namespace pairs
