// A dance track's drums: each sound made once and played wherever the pattern puts it, as a
// producer's samples are, which also keeps ten minutes of them cheap.
#pragma once

#include <vector>

#include "dance_plan.h"
#include "material.h"

namespace pairs {

struct DanceKit {
    std::vector<double> kick;            // in the centre
    Channels clap;                       // with its room's tail, a little apart on the sides
    std::vector<Channels> closed, open;  // a few hi-hats of each, no two alike, off to the sides
    Channels crash;                      // each side its own noise
};

DanceKit MakeDanceKit(Random& random, double rate);

// Adds to `out` the drums of every bar the file holds: in a groove a kick on every beat, a clap
// on the second and the fourth, an open hi-hat on every off-beat and closed ones on the
// sixteenths between, a crash at the drop and a clap at the end of each phrase of eight bars; in
// a breakdown nothing but a roll of claps over its last two bars that quickens into the drop.
void PlayDrums(Random& random, const DancePlan& plan, const DanceKit& kit, Channels& out);

}  // namespace pairs
