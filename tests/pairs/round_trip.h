// RECEIVED as the module makes it: SENT cut in two files, the first played with `play --next`
// the second, the bus stream written as the bus plays it. At the change of file the module leaves
// the rest of the buffer the first ended in silent, or one whole buffer when it ended exactly at
// a buffer's end: that gap, a dropout in SENT's time, is the only difference.
#pragma once

#include <cstddef>
#include <string>

#include "material.h"

namespace pairs {

// Stream buffers of the round trip, in bytes, and their frames of 16-bit stereo.
constexpr size_t kRoundTripBufferBytes = 1024;
constexpr size_t kRoundTripBufferFrames = kRoundTripBufferBytes / 4;

// SENT rounded to 16 bits, as a 16-bit file holds it.
Audio Quantized(const Audio& sent);

// Plays SENT's frames before `split` and those from it through the module, one after the other;
// false, with `why`, when the module could not.
bool PlayedWithNext(const Audio& sent, size_t split, Audio& received, std::string& why);

}  // namespace pairs
