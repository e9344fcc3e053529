// A singer's voice as one period of it on a note: its harmonics as high as the spectrum of the
// vowel or the hum it sings stands there, by the five formants measured on trained voices of each
// section, the lowest raised to the pitch where a soprano sings above it, as she tunes it there; in
// the phases those formants give the pulses of the glottis. Sung on a steady note a voice is
// nearly periodic; a period read round at the pitch, and at a few cents either side of it, is how
// a choir of many notes stays cheap over ten minutes.
#pragma once

#include <cstddef>
#include <vector>

#include "choir_score.h"

namespace pairs {

constexpr unsigned kPeriodBits = 10;
constexpr size_t kPeriod = size_t{1} << kPeriodBits;

// A singer's colour: its section (0 the sopranos), the length of its tract against the
// section's usual one as a factor on the formants, and how much more steeply its harmonics fall
// than the section's do, as a power of their number: more is a softer, darker voice.
struct Timbre {
    size_t section;
    double formants;
    double tilt;
};

// One period of `timbre` singing `sound` on `midi`, kPeriod samples and the first again to read
// between, its harmonics those under 16 kHz that `rate` carries, its RMS the sound's usual
// loudness against an open a's 1.
std::vector<double> SungPeriod(const Timbre& timbre, int midi, Sound sound, double rate);

}  // namespace pairs
