// A voice as radio puts it on air: a talker's phrases by its articulation, one after another with
// short pauses and a breath before many, made a cheaper way than the podcast's, which ten minutes
// of talk would take too long by; then the station's chain: the booth's quiet and the microphone's
// low cut, a compressor that holds every word at one level and brings the quiet up between them,
// and the band an FM transmitter carries.
#pragma once

#include <vector>

#include "articulation.h"
#include "material.h"

namespace pairs {

// A talker speaking from `start` to a little before `seconds`, in mono, at an RMS of about 0.1
// where it speaks.
std::vector<double> Talk(Random& random, const Talker& talker, double start, double seconds,
                         double rate);

// Puts `voice` through the station's chain but for its limiter: the booth's quiet, the low cut, the
// compressor and the band limit.
void OnAir(Random& random, double rate, std::vector<double>& voice);

// The band of FM stereo, 15 kHz, by a fourth-order low-pass.
void BandLimit(double rate, std::vector<double>& x);

}  // namespace pairs
