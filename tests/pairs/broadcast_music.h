// The music a station plays between its talk, each piece in stereo and `seconds` long, at a level
// of its own that the station's chain then masters: a jingle of synth stabs and a chord, the
// sound of an ident, a sweep and a whoosh into a logo of bells, and the bed of an advert.
#pragma once

#include "material.h"

namespace pairs {

// Stabs of brass-like chords on a quick beat, then the key's chord held with a kick and a crash
// under it, ringing out in a small hall.
Channels Jingle(Random& random, double seconds, double rate);

// A whoosh of noise whose band rises as it sweeps across from one side to the other, a tone
// sweeping up under it into a logo of three or four bells, the last echoing from side to side.
Channels Ident(Random& random, double seconds, double rate);

// A bright pop groove: kick, snare and hi-hats, a bass on the chords' roots in eighths and the
// chords on the off-beats, a bar each of four, spread across the stereo, in a small room.
Channels AdvertMusic(Random& random, double seconds, double rate);

}  // namespace pairs
