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

// A talker's voice from its gestures: the glottis, and a breath of noise strongest while it is
// open, through the first three formants, moving, and a fourth above them, with a little of the
// pulse's own band of 3-8 kHz or so for the tract's higher resonances; then the hiss of its
// consonants at its level against the vowels'. The controls hold for 64 frames, the voicing and
// the breath drawn between; where nothing has sounded for 20 ms the tract has fallen silent and
// is not run.
std::vector<double> Voice(Random& random, const Talker& talker, const Gestures& g, size_t frames,
                          double rate);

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
