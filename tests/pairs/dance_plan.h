// How a dance track runs, as a station plays it from wherever it cut in: its tempo on a grid of
// whole frames, so that every bar and every loop of eight is as long as the last; its key and its
// chords; and its bars, grooves of 16, 24 or 32 followed each by a breakdown of 4 or 8 where the
// kick stops, the next groove coming in as the drop.
#pragma once

#include <cstddef>
#include <vector>

#include "material.h"

namespace pairs {

// Where a bar stands in its stretch of groove or of breakdown.
struct BarRole {
    bool breakdown = false;
    size_t at = 0, of = 1;  // the bar's place in the stretch, and the stretch's length, in bars

    // Whether the bar is a drop: the first of a groove after a breakdown.
    bool Drop(size_t bar) const { return !breakdown && at == 0 && bar > 0; }
};

struct DancePlan {
    static constexpr size_t kLoopBars = 8;

    size_t beat = 0;               // frames
    size_t offset = 0;             // the frame of the track the file starts on
    int key = 0;                   // the bass's root, as a MIDI note
    int chords[4] = {0, 0, 0, 0};  // the roots over the key's, semitones, of its natural minor
    size_t barsPerChord = 1;
    std::vector<BarRole> bars;  // every bar of the track from its start to past the file's end

    size_t Bar() const { return 4 * beat; }
    size_t Loop() const { return kLoopBars * Bar(); }
    // The chord's root, semitones over the key's, for the bar of a loop `bar` into it.
    int Chord(size_t bar) const { return chords[bar / barsPerChord % 4]; }
    const BarRole& Role(size_t bar) const {
        return bars[bar < bars.size() ? bar : bars.size() - 1];
    }
};

// A track at 120-130 beats a minute and a point in its first groove or breakdown where the file
// of `frames` frames starts, with bars planned past its end.
DancePlan PlanDance(Random& random, size_t frames, double rate);

// The third of the natural minor's triad on `degree`: minor on 0, 5 and 7, major on 3, 8 and 10.
inline int Third(int degree) {
    return degree == 0 || degree == 5 || degree == 7 ? 3 : 4;
}

}  // namespace pairs
