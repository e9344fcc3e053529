// The music a head unit plays while it guides: a simple mellow band, each of its sounds made once
// and played where the pattern puts it, as a producer's samples are, which keeps ten minutes of
// it cheap.
#pragma once

#include "material.h"

namespace pairs {

// A soft groove at 80-100 beats a minute in a major key: chords of an electric piano, struck on
// the bar and again off the third beat, spread across the sides in a small room; a round bass on
// the roots and fifths; a soft kick, a cross-stick on two and four and a shaker on the eighths,
// a little right. Added to `out` at a level of its own.
void PlayBand(Random& random, double rate, Channels& out);

}  // namespace pairs
