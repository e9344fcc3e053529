// When the moments of a live match come on air: calm stretches of play, now and then with a
// chant from the stands, a word from the co-commentator or a restart's whistle, each followed by
// an attack that builds for a few seconds into a goal, a save, a foul or a shot wide. A goal comes
// once in one to two and a half minutes, the first early, so that even a short file has one: the
// crowd roars, the referee blows for it and, often, a sting of music brings in the replay.
#pragma once

#include <vector>

#include "material.h"

namespace pairs {

enum class Outcome { kGoal, kSave, kFoul, kWide };

// An attack builds from `from` s to its moment at `peak` s.
struct Attack {
    double from, peak;
    Outcome outcome;
};

// A roar after a goal: up by `db` over its first second from `start` s, held for `hold` s and
// down again over `fall` s.
struct Roar {
    double start, db, hold, fall;
    double End() const { return start + 1 + hold + fall; }
};

// A whistle from `start` s: one short blast, one long, or two short.
struct Blow {
    double start;
    int blasts;      // 1 or 2
    bool sustained;  // a single long blast, as for a goal
};

struct Span {
    double from, to;  // s
};

struct SportsPlan {
    std::vector<Attack> attacks;
    std::vector<Roar> roars;
    std::vector<Blow> whistles;
    std::vector<Span> chants, applause, stings, turns;  // turns: the co-commentator's

    // How excited the moment at `t` s is, 0 calm to 1 at a goal: rising through each attack's
    // build-up, and after a goal falling back over some ten seconds.
    double Excitement(double t) const;

    // Whether the main commentator holds his tongue at `t` s: while the co-commentator speaks or
    // a sting plays.
    bool Quiet(double t) const;
};

SportsPlan PlanMatch(Random& random, double seconds);

}  // namespace pairs
