// What a head unit says while it guides, in mono: the gong it sounds before each prompt, the same
// each time, and a synthesised voice speaking the prompt in a clause or a few, short gaps between.
#pragma once

#include <vector>

#include "articulation.h"
#include "material.h"

namespace pairs {

// Two tones, the second a third or a fourth from the first, each a soft chime dying away; its
// peak about 1.
std::vector<double> Gong(Random& random, double rate);

// A prompt of about `length` s by `talker` from the start of what it returns, at an RMS of
// about 0.1 where it speaks; `end` is set to where it falls silent, s.
std::vector<double> SpeakPrompt(Random& random, const Talker& talker, double length, double rate,
                                double& end);

}  // namespace pairs
