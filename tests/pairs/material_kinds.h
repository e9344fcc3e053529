// The kinds of material made in files of their own, each into both channels of `out`, which hold
// as many frames of silence as the material is to last. Each is left at the level its kind is
// heard at, within full scale; Make turns it into 16-bit samples.
#pragma once

#include "material.h"

namespace pairs {

void Choir(Random& random, double rate, Channels& out);
void Broadcast(Random& random, double rate, Channels& out);
void Alerts(Random& random, double rate, Channels& out);
void Engine(Random& random, double rate, Channels& out);
void Dance(Random& random, double rate, Channels& out);
void Navigation(Random& random, double rate, Channels& out);
void Sports(Random& random, double rate, Channels& out);

}  // namespace pairs
