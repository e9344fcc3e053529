// When a head unit speaks while it guides: a prompt every 5-20 s, each after its gong, and once
// in a minute or two a call, when the music stops altogether and a prompt comes in the silence.
#pragma once

#include <vector>

#include "material.h"

namespace pairs {

struct Prompt {
    double gong = 0;    // s, where its gong starts
    double speech = 0;  // s, where its voice starts
    double length = 0;  // s, how long its phrases are asked to last
    // In a call, the music stops at `stop` s and comes back `after` s after the voice ends.
    bool inCall = false;
    double stop = 0, after = 0;
};

// The gong's two tones, s from its start to the voice's.
constexpr double kGongLead = 0.75;

// Prompts over `seconds` s, each 1-4 s of speech and the next far enough after it for the music
// to have come back up; in a call, 1-3 s of silence about the prompt's gong and voice.
std::vector<Prompt> PlanGuidance(Random& random, double seconds);

}  // namespace pairs
