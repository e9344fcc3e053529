// A stadium's crowd as the broadcast's crowd microphones hear it, each side its own stretch of the
// stands: the babble of many voices, swelling slowly, lifting as an attack builds and roaring
// after a goal; and the chants the stands take up now and then.
#pragma once

#include "material.h"
#include "sports_plan.h"

namespace pairs {

// Makes in `out`, which holds silence, the crowd's bed: each side its own noise in the bands of
// voices, strongest about 300 Hz and falling away above 1 kHz as speech does, each band's
// strength wandering a few times a second as the nearer talkers' syllables do; the whole swelling
// by 2 dB or so over seconds, lifting up to 4 dB as an attack builds, and at each of the plan's
// roars rising by its dB over a second, brighter as it does, held with a flutter and let down
// again. Its RMS, both sides together, is `db` dBFS where nothing happens.
void CrowdBed(Random& random, const SportsPlan& plan, double db, double rate, Channels& out);

// Adds a chant over `span`: the stands shouting a pattern of syllables on a beat of 1-2 Hz, a bar
// of four beats over and over, some patterns with claps in unison, each side its own voices a
// little apart in time, echoing in the stadium; coming in over its first two beats and dying away
// over its last bar, at an RMS of `rms` over the span, both sides together.
void Chant(Random& random, const Span& span, double rms, double rate, Channels& out);

}  // namespace pairs
