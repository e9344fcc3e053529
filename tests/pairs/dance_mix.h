// The loops of a dance track played over its plan, as its producer mixed them: the pad through a
// low-pass that sweeps slowly over the grooves and opens through each breakdown, where the pad
// swells, the bass stops and a riser of noise sweeps up into the drop; and in the grooves the
// pad, the bass and a little of the arpeggio ducking under every kick, as a compressor keyed from
// the kick makes them pump.
#pragma once

#include <vector>

#include "dance_loops.h"
#include "dance_plan.h"
#include "material.h"

namespace pairs {

// Adds to `out` the loops in turn, one after another from the track's start, each sounding on
// over the next by its tail.
void PlayLoops(Random& random, const DancePlan& plan, const std::vector<DanceLoop>& loops,
               double rate, Channels& out);

}  // namespace pairs
