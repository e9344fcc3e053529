#include "choir_score.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "material_basics.h"

namespace pairs {
namespace {

// A chord by its pitch classes over the key's tonic: root, third, fifth and, where `count` is 4, a
// seventh.
struct Chord {
    int tones[4];
    int count;
};

// The triads a hymn is made of, by degree: in a major key I, ii, iii, IV, V and vi; in a minor
// one i, III, iv, V (the harmonic minor's, its third the leading note), VI and VII.
constexpr Chord kMajor[6] = {{{0, 4, 7, 0}, 3}, {{2, 5, 9, 0}, 3},  {{4, 7, 11, 0}, 3},
                             {{5, 9, 0, 0}, 3}, {{7, 11, 2, 5}, 3}, {{9, 0, 4, 0}, 3}};
constexpr Chord kMinor[6] = {{{0, 3, 7, 0}, 3},  {{3, 7, 10, 0}, 3}, {{5, 8, 0, 0}, 3},
                             {{7, 11, 2, 5}, 3}, {{8, 0, 3, 0}, 3},  {{10, 2, 5, 0}, 3}};
// Where each goes next, and the cadences a phrase ends on: the dominant to the tonic, the
// subdominant to the tonic, and a half close on the dominant.
constexpr int kMajorNext[6][3] = {{3, 4, 5}, {4, 4, 5}, {5, 3, 3}, {4, 0, 1}, {0, 5, 0}, {1, 3, 4}};
constexpr int kMinorNext[6][3] = {{2, 3, 4}, {2, 4, 4}, {3, 0, 3}, {0, 4, 0}, {2, 3, 5}, {1, 1, 4}};
constexpr int kMajorCadences[3][2] = {{4, 0}, {3, 0}, {1, 4}};
constexpr int kMinorCadences[3][2] = {{3, 0}, {2, 0}, {2, 3}};
constexpr int kDominant = 4, kMinorDominant = 3;
constexpr int kMajorStarts[3] = {0, 3, 5}, kMinorStarts[3] = {0, 2, 4};

using Voicing = std::array<int, kSections>;
constexpr int kLow[kSections] = {60, 53, 48, 40}, kHigh[kSections] = {79, 74, 67, 60};

// What a voicing costs a choir: the voices' steps, a leap more; the soprano away from the line
// the phrase's melody takes, or standing still; a chord without its third or its root; a doubled
// third; and fifths or octaves moving in parallel.
double Cost(const Voicing& v, const Voicing& previous, bool first, const Chord& chord, int tonic,
            double melody) {
    double cost = 0;
    int count[4] = {0, 0, 0, 0};
    for (size_t p = 0; p < kSections; ++p) {
        const int step = std::abs(v[p] - previous[p]);
        cost += (p == 0 ? 0.7 : 1) * step + (step > 7 ? 4 : 0);
        for (int k = 0; k < chord.count; ++k) {
            if (((v[p] - tonic - chord.tones[k]) % 12 + 12) % 12 == 0) ++count[k];
        }
    }
    cost += (count[1] == 0 ? 10 : 0) + (count[0] == 0 ? 8 : 0) + (count[2] == 0 ? 1 : 0);
    cost += count[1] > 1 ? 4 : 0;
    cost += 0.6 * std::fabs(v[0] - melody) + (v[0] == previous[0] ? 2 : 0);
    if (first) return cost;
    for (size_t p = 0; p < kSections; ++p) {
        for (size_t q = p + 1; q < kSections; ++q) {
            const int before = ((previous[p] - previous[q]) % 12 + 12) % 12;
            const int after = ((v[p] - v[q]) % 12 + 12) % 12;
            const bool together = (v[p] - previous[p]) * (v[q] - previous[q]) > 0;
            if (together && before == after && (after == 0 || after == 7)) cost += 8;
        }
    }
    return cost;
}

// The chord's notes for each section: the bass on its root, or on its third when `inverted`, near
// where it was; the upper three the cheapest of their chord tones in range, in order, none more
// than an octave from the section above, the soprano near `melody`.
Voicing Voice(const Chord& chord, int tonic, bool inverted, const Voicing& previous, bool first,
              double melody) {
    auto inChord = [&](int midi) {
        for (int k = 0; k < chord.count; ++k) {
            if (((midi - tonic - chord.tones[k]) % 12 + 12) % 12 == 0) return true;
        }
        return false;
    };
    const int bassTone = chord.tones[inverted ? 1 : 0];
    int bass = -1;
    for (int m = kLow[3]; m <= kHigh[3]; ++m) {
        if (((m - tonic - bassTone) % 12 + 12) % 12 != 0) continue;
        if (bass < 0 || std::abs(m - previous[3]) < std::abs(bass - previous[3])) bass = m;
    }
    std::vector<int> candidates[3];
    for (size_t p = 0; p < 3; ++p) {
        for (int m = kLow[p]; m <= kHigh[p]; ++m) {
            if (inChord(m)) candidates[p].push_back(m);
        }
    }
    Voicing best = previous;
    double lowest = 1e9;
    for (int s : candidates[0]) {
        for (int a : candidates[1]) {
            if (a >= s || s - a > 12) continue;
            for (int t : candidates[2]) {
                if (t >= a || a - t > 12 || t <= bass) continue;
                const Voicing v = {s, a, t, bass};
                const double cost = Cost(v, previous, first, chord, tonic, melody);
                if (cost < lowest) lowest = cost, best = v;
            }
        }
    }
    return best;
}

Sound Vowel(Random& random) {
    constexpr Sound kVowels[] = {Sound::kA, Sound::kA, Sound::kA, Sound::kO, Sound::kO,
                                 Sound::kE, Sound::kE, Sound::kI, Sound::kU, Sound::kU};
    return kVowels[static_cast<size_t>(random.Uniform() * 10)];
}

Sound Hum(Random& random) {
    constexpr Sound kHums[] = {Sound::kM, Sound::kN, Sound::kL};
    return kHums[static_cast<size_t>(random.Uniform() * 3)];
}

// A syllable's onset: a phrase's first more often on its vowel or a breath, a later one more
// often on a hum or a soft d.
Onset Begin(Random& random, bool first) {
    const double u = random.Uniform();
    if (first)
        return u < 0.35  ? Onset::kVowel
               : u < 0.7 ? Onset::kHum
               : u < 0.9 ? Onset::kBreath
                         : Onset::kStop;
    return u < 0.3   ? Onset::kVowel
           : u < 0.7 ? Onset::kHum
           : u < 0.8 ? Onset::kBreath
                     : Onset::kStop;
}

// A phrase's chords by their degrees: from the tonic, or for a later phrase from the tonic, the
// subdominant or the submediant, on as each chord tends to go, to a cadence.
std::vector<int> Progression(Random& random, bool minor, bool first) {
    const int count = (first ? 3 : 4) + static_cast<int>(random.Uniform() * (first ? 3 : 5));
    const int* starts = minor ? kMinorStarts : kMajorStarts;
    std::vector<int> degrees = {first ? 0 : starts[static_cast<size_t>(random.Uniform() * 3)]};
    const int(*next)[3] = minor ? kMinorNext : kMajorNext;
    while (static_cast<int>(degrees.size()) < count - 2) {
        degrees.push_back(next[degrees.back()][static_cast<size_t>(random.Uniform() * 3)]);
    }
    const int* cadence =
        (minor ? kMinorCadences : kMajorCadences)[static_cast<size_t>(random.Uniform() * 3)];
    // Never the cadence's first chord twice over.
    if (degrees.size() > 1 && degrees.back() == cadence[0]) {
        degrees.back() = starts[cadence[0] == starts[1] ? 2 : 1];
    }
    degrees.insert(degrees.end(), cadence, cadence + 2);
    return degrees;
}

}  // namespace

std::vector<Phrase> Compose(Random& random, double seconds) {
    const bool minor = random.Uniform() < 0.35;
    const Chord* chords = minor ? kMinor : kMajor;
    const int tonic = static_cast<int>(random.Uniform() * 12);
    const double beat = 60 / random.Between(60, 84);
    Voicing previous = {68, 62, 55, 48};
    std::vector<Phrase> phrases;
    bool first = true;
    for (double t = random.Between(0.1, 0.4); t < seconds; first = false) {
        // A short file's first phrase and pause shorter in proportion.
        const double scale = first ? std::clamp(seconds / 20, 0.25, 1.0) : 1;
        const std::vector<int> degrees = Progression(random, minor, first);
        // The melody rises to the phrase's middle and falls back to its cadence.
        const double low = random.Between(64, 69), rise = random.Between(3, 7);
        Phrase phrase{0,
                      random.Between(0.5, 1),
                      random.Uniform() < 0.3,
                      random.Uniform() < 0.5 ? Sound::kM : Sound::kN,
                      {}};
        for (size_t c = 0; c < degrees.size(); ++c) {
            const bool last = c + 1 == degrees.size();
            Chord chord = chords[degrees[c]];
            if (degrees[c] == (minor ? kMinorDominant : kDominant) && !last &&
                random.Uniform() < 0.3) {
                chord.count = 4;  // a dominant seventh
            }
            const bool inverted = !last && c > 0 && random.Uniform() < 0.2;
            const double melody = low + rise * std::sin(kPi * static_cast<double>(c) /
                                                        static_cast<double>(degrees.size() - 1));
            const Voicing v =
                Voice(chord, tonic, inverted, previous, phrases.empty() && c == 0, melody);
            previous = v;
            // A syllable a beat, now and then one held over two; the last chord held long.
            const int beats = last ? 1 : random.Uniform() < 0.75 ? 1 : 2;
            const double length = scale * (last ? random.Between(2, 3.5) : beats * beat);
            const int syllables = beats == 2 && random.Uniform() < 0.6 ? 2 : 1;
            for (int s = 0; s < syllables; ++s) {
                Syllable syllable{t + s * length / syllables,
                                  Vowel(random),
                                  Begin(random, phrase.syllables.empty()),
                                  Hum(random),
                                  {}};
                std::copy(v.begin(), v.end(), syllable.midi);
                phrase.syllables.push_back(syllable);
            }
            t += length;
        }
        phrase.end = t;
        phrases.push_back(phrase);
        t += scale * random.Between(1, 2.5);
    }
    return phrases;
}

}  // namespace pairs
