// The commentary of a live match in mono: the main commentator talking almost all the time, his
// phrases quicker, louder and higher as an attack builds, and at each goal a long shout of it on a
// pitch near twice his own; the co-commentator in turns of his own while play is calm and after a
// goal, and nobody while a sting plays. Each voice through the booth's chain: a lip microphone's
// low cut, a compressor that holds the talk together but leaves a shout standing above it, and
// FM's band.
#pragma once

#include "material.h"
#include "sports_plan.h"

namespace pairs {

// Adds the commentary to both sides of `out` at `gain` times an RMS of 0.1 where the main
// commentator speaks calmly.
void Commentate(Random& random, const SportsPlan& plan, double gain, double rate, Channels& out);

}  // namespace pairs
