// The parts of a dance track that are played as loops of eight bars, over and over: a pad of
// detuned saws, a bass line and an arpeggio. Each loop runs on past its eighth bar by the tail of
// its last notes, which sounds over the start of the next.
#pragma once

#include <vector>

#include "dance_plan.h"
#include "material.h"

namespace pairs {

struct DanceLoop {
    Channels pad;              // the chords, each side its own pair of saws a note, unfiltered
    std::vector<double> bass;  // in the centre
    Channels arp;              // its notes left and right in turn, and their echoes
};

// The loop's tail beyond its eight bars, s.
constexpr double kLoopTail = 1.0;

// A loop of each part over the plan's chords; each made again is played a little differently.
// Only its frames [`from`, `to`) are sounded, and their notes whole, as a short file hears no
// more of it; the rest stays silent, but is drawn from the generator all the same.
DanceLoop MakeDanceLoop(Random& random, const DancePlan& plan, size_t from, size_t to, double rate);

}  // namespace pairs
