// What a choir sings: chords in four voices in a key, each voice led to its next note as a
// composer leads it, phrase by phrase to a cadence, every section singing the same syllables at the
// same time, as a hymn or a chorale has them.
#pragma once

#include <cstddef>
#include <vector>

#include "material.h"

namespace pairs {

// Soprano, alto, tenor and bass, from the top.
constexpr size_t kSections = 4;

// What a singer sounds: the five sung vowels, and the hum of the voiced consonants it moves
// through.
enum class Sound { kA, kE, kI, kO, kU, kM, kN, kL };
constexpr size_t kSounds = 8;

// How a syllable begins: on its vowel, tied to the one before; through a hummed consonant (m, n
// or l) whose murmur leads into the vowel; on a breath of h; or on a soft d, the voice held back
// for a moment and let go.
enum class Onset { kVowel, kHum, kBreath, kStop };

struct Syllable {
    double start;  // where its vowel begins, s
    Sound vowel;
    Onset onset;
    Sound hum;  // the consonant an onset of kHum murmurs on
    int midi[kSections];
};

struct Phrase {
    double end;       // where the last chord is let go, s
    double loudness;  // how loud it is sung, against the loudest, 0.5-1
    bool closes;      // the last syllable closes on a hum, as an "amen" does
    Sound closing;    // on what
    std::vector<Syllable> syllables;
};

// Phrases from the first second or so to past `seconds`, with 1-2.5 s between them, the first
// of a short file shorter, so that a few seconds hold a phrase, its release and the next onset.
std::vector<Phrase> Compose(Random& random, double seconds);

}  // namespace pairs
