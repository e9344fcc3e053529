// A talker's articulation: the gestures of its phrases a step at a time, syllable by syllable,
// each of its consonants and vowels where the tongue and the lips put the formants, with the
// pitch its phrasing gives them; and the hiss of its fricatives, bursts and breaths. What a voice
// is made of these is each kind's own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "material.h"

namespace pairs {

// A talker: the pitch it speaks around, its formants as a multiple of a man's, the open and the
// closing phase of its glottis as fractions of a period (a lighter voice closes longer and softer,
// with fewer highs), and how much breath passes with its voice.
struct Talker {
    double pitch, formants, open, closing, breathiness;
};

constexpr double kGestureRate = 1000;  // a step a millisecond

// A talker's gestures a step at a time, smoothed afterwards so that one sound moves into the next:
// the pitch, how strongly the folds vibrate, how much breath passes the glottis on its own, where
// the first three formants sit and the first's width; and at the audio rate the hiss of its
// fricatives, bursts and breaths, in units of its vowels' level.
struct Gestures {
    std::vector<double> f0, voicing, breath, f1, f2, f3, b1;
    std::vector<double> hiss;

    Gestures(const Talker& talker, size_t frames, double rate) : hiss(frames, 0.0) {
        const size_t size =
            static_cast<size_t>(static_cast<double>(frames) / rate * kGestureRate) + 2;
        f0.assign(size, talker.pitch);
        voicing.assign(size, 0.0);
        breath.assign(size, 0.0);
        f1.assign(size, 500 * talker.formants);
        f2.assign(size, 1500 * talker.formants);
        f3.assign(size, 2500 * talker.formants);
        b1.assign(size, 80.0);
    }

    static size_t Index(double seconds) {
        return static_cast<size_t>(std::max(0.0, seconds) * kGestureRate);
    }

    // `x` at `seconds`, between its steps.
    static double At(const std::vector<double>& x, double seconds) {
        const double at = seconds * kGestureRate;
        const size_t k = std::min(static_cast<size_t>(at), x.size() - 2);
        const double u = std::min(1.0, at - static_cast<double>(k));
        return x[k] + u * (x[k + 1] - x[k]);
    }
};

// Runs a one-pole low-pass of time constant `steps` over `x` forwards and then back, so that it
// moves smoothly and yet on time.
void Smooth(double steps, std::vector<double>& x);

// Adds to `hiss` band noise of `length` s from `start`, of RMS `level` under an envelope that
// rises over `rise` and falls over `fall`: a high-pass cuts under the band and a low-pass over it,
// so that a sibilant keeps its lows out and dies away above 10 kHz or so as a real one does, and
// a q of 0 leaves it broad up to 9 kHz.
void Hiss(Random& random, double start, double length, double hz, double q, double level,
          double rise, double fall, double rate, std::vector<double>& hiss);

// One phrase of `length` s or a syllable more from `start`: syllables of a consonant or none, a
// vowel and now and then a closing consonant, a third of them stressed, louder, longer and lifted
// in pitch. The pitch drifts down through the phrase as the breath runs out and ends in a fall or,
// for a question, a rise; the last syllable is drawn out and dies away. Returns where it ends.
double Say(Random& random, const Talker& talker, double start, double length, double level,
           double rate, Gestures& g);

}  // namespace pairs
