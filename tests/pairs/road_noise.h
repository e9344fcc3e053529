// The noise a moving car's cabin is heard over: its tyres on the road, the wind about it and its
// fan.
#pragma once

#include "engine_drive.h"
#include "material.h"

namespace pairs {

// Scales what `out` holds by `gain` and adds to each channel a noise of its own that grows with
// `drive`'s road speed, from the fan's alone at -46 to -43 dBFS at a standstill to -33 to -30
// dBFS at 80-110 km/h: the tyres' rumble, falling away above a few hundred Hz with the hump of
// their cavity's ring about 200 Hz, and the wind's broad rush, a larger share of it the faster the
// car goes, in gusts. Returns the peak of the whole.
double AddRoadNoise(Random& random, const Drive& drive, double gain, double rate, Channels& out);

}  // namespace pairs
