// Whether SENT repeats itself within a short reach, as a steady tone does: then any placement a
// whole period off fits as well, and only its start and end tell them apart.
#pragma once

#include <cstdint>

#include "compare/recording.h"

namespace tool {

// The last frame of the file with sound, or -1.
int64_t LastSound(Recording& file);

// SENT's period in frames, between samples, from channel `channel`'s middle between frames
// `first` and `last`: the first lag of 2 to 2 048 frames at which it correlates with itself at
// 0.95; 0 if it has none.
double RepeatPeriod(Recording& sent, uint32_t channel, int64_t first, int64_t last);

}  // namespace tool
