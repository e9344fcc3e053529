// The sounds a car's alerts are made of, each made once and mono with its peak at 1, as the
// instrument cluster holds its samples and plays the same one every time; and the cabin's hum they
// all sound over.
#pragma once

#include <vector>

#include "material.h"

namespace pairs {

// The indicator's relay closing or opening: a snap of noise, the ring of its armature at `body` Hz
// and the thump of its case, all gone within a few ms.
std::vector<double> RelayClick(Random& random, double body, double rate);

// A soft struck tone of `hz` ringing out over `decay` s, the partials above it dying sooner, as
// the seat-belt warning's chime.
std::vector<double> Chime(double hz, double decay, double rate);

// Two struck tones, `high` Hz and then after `apart` s `low` Hz, each ringing out over `decay`
// s: the gong of an open door or a message.
std::vector<double> Gong(double high, double low, double apart, double decay, double rate);

// A pure tone of `hz` for `seconds`, ramped in and out over a few ms, as the parking aid's beeps
// and its continuous tone are.
std::vector<double> Beep(double hz, double seconds, double rate);

// Adds the cabin's hum at RMS `level` over both channels: the engine's firing at idle, wandering a
// little as an idle does, with its second and third harmonic, the same on both sides but a little
// louder on one, and a breath of road and fan noise, each side its own, falling away as brown
// noise does above 60-120 Hz, with a little hiss over it.
void AddHum(Random& random, double level, double rate, Channels& out);

}  // namespace pairs
