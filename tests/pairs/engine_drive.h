// How a car with an engine and an electric drive goes along, as its sound follows it: the engine's
// speed and how loud its sound is, the road speed, and how loud the electric drive's tone is, a
// moment every kBlock frames; and where the engine crackles.
#pragma once

#include <cstddef>
#include <vector>

#include "material.h"

namespace pairs {

constexpr size_t kBlock = 64;  // frames from one moment to the next

struct Moment {
    double rpm = 0;       // the engine's speed, turns a minute
    double engine = 0;    // how loud its orders are: 1 at full load at 6000 rpm, 0 with it off
    double kmh = 0;       // the road speed
    double electric = 0;  // how loud the electric drive's tone is, 0-1
};

struct Drive {
    std::vector<Moment> moments;   // the moment at frame k * kBlock is moments[k]
    std::vector<double> crackles;  // s, where each burst of the engine's crackle starts
};

// Runs of the engine, each from its idle up through the gears to a lift-off that crackles, and
// between them the electric drive alone, the road speed rising and falling, for at least `frames`
// frames and a moment beyond.
Drive PlanDrive(Random& random, size_t frames, double rate);

}  // namespace pairs
