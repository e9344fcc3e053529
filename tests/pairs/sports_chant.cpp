// A chant from the stands: a pattern of shouts and claps a bar at a time.
#include <algorithm>
#include <cmath>

#include "broadcast_synth.h"
#include "material_basics.h"
#include "oscillators.h"
#include "reverb.h"
#include "sports_crowd.h"
#include "sports_sounds.h"

namespace pairs {
namespace {

constexpr size_t kVoices = 4;  // on each side, over the mass of the rest
constexpr double kTail = 1.5;  // s the stadium's echo rings on after the chant

// The vowels shouted, the first three formants of a man's, Hz, the first higher than when spoken
// as a shout opens the mouth wider.
constexpr double kShouted[][3] = {
    {850, 1250, 2600},  // a
    {620, 980, 2500},   // o
    {640, 1800, 2600},  // e
    {420, 2100, 2900},  // i
};

// A syllable of a pattern: where in the bar it falls and how long it lasts, in beats, and its
// vowel; or a clap in unison.
struct Syllable {
    double at, length;
    size_t vowel;
    bool clap;
};

struct Pattern {
    size_t count;
    Syllable syllables[6];
};

constexpr Pattern kPatterns[] = {
    // O-le, o-le o-le o-le.
    {6,
     {{0, 0.45, 1, false},
      {0.5, 1.2, 2, false},
      {2, 0.45, 1, false},
      {2.5, 0.45, 2, false},
      {3, 0.45, 1, false},
      {3.5, 0.45, 2, false}}},
    // A name of two syllables, and two claps.
    {4, {{0, 0.5, 2, false}, {1, 0.8, 0, false}, {2, 0, 0, true}, {3, 0, 0, true}}},
    // Clap, clap, clap-clap-clap, and a shout.
    {5, {{0, 0, 0, true}, {1, 0, 0, true}, {2, 0, 0, true}, {2.5, 0, 0, true}, {3, 0.6, 0, false}}},
    // Three shouts, the last drawn out.
    {3, {{0, 0.4, 3, false}, {1, 0.4, 0, false}, {2, 1.5, 1, false}}},
};

// One side's voices: each its own pitch, and its own lag behind the beat at each syllable.
struct Voices {
    double hz[kVoices], phase[kVoices] = {}, lag[kVoices] = {};
    Swept formants[3];
};

// A shout of `vowel` from `at` s for `length` s into `sound`, at `strength`: each voice its own
// saw, falling a little in pitch through the syllable, over the noise of the many voices further
// off, through the vowel's formants.
void Shout(Random& random, Voices& voices, size_t vowel, double at, double length, double strength,
           double rate, std::vector<double>& sound) {
    constexpr double kWeights[3] = {1, 0.7, 0.35};
    for (size_t f = 0; f < 3; ++f) {
        voices.formants[f].Tune(kShouted[vowel][f] * random.Between(0.95, 1.05), 4, rate);
    }
    for (double& lag : voices.lag) lag = random.Between(0, 0.04);
    const size_t first = static_cast<size_t>(at * rate);
    const size_t last = std::min(sound.size(), static_cast<size_t>((at + length + 0.15) * rate));
    const double rise = 1 / 0.04, fall = 1 / 0.1, through = 1 / length;
    for (size_t i = first; i < last; ++i) {
        const double u = static_cast<double>(i - first) / rate;
        const double glide = (1.04 - 0.08 * std::min(1.0, u * through)) / rate;
        double source = 0, mass = 0;
        for (size_t v = 0; v < kVoices; ++v) {
            const double w = u - voices.lag[v];
            if (w < 0 || w >= length) continue;
            const double envelope = std::min({1.0, w * rise, (length - w) * fall});
            const double step = voices.hz[v] * glide;
            voices.phase[v] += step;
            if (voices.phase[v] >= 1) voices.phase[v] -= 1;
            source += envelope * Saw(voices.phase[v], step);
            mass += envelope;
        }
        source += 0.5 * mass * random.Between(-1, 1);
        double y = 0;
        for (size_t f = 0; f < 3; ++f) {
            double low = 0, band = 0;
            voices.formants[f].Step(source, low, band);
            y += kWeights[f] * band;
        }
        sound[i] += strength * y;
    }
}

}  // namespace

void Chant(Random& random, const Span& span, double rms, double rate, Channels& out) {
    const double beat = 1 / random.Between(1, 2), length = span.to - span.from;
    const Pattern& pattern = kPatterns[static_cast<size_t>(random.Uniform() * 4)];
    Channels sound(2, std::vector<double>(static_cast<size_t>((length + kTail) * rate), 0.0));
    Voices sides[2];
    for (Voices& side : sides) {
        for (double& hz : side.hz) hz = random.Between(140, 300);
    }
    Clapping clapping(span.from, span.to + 0.2, rate);
    bool claps = false;
    for (double bar = 0; bar < length; bar += 4 * beat) {
        for (size_t k = 0; k < pattern.count; ++k) {
            const Syllable& s = pattern.syllables[k];
            const double at = bar + s.at * beat;
            if (at >= length) break;
            const double strength =
                std::min({1.0, (at + beat) / (2 * beat), (length - at) / (4 * beat)});
            for (size_t c = 0; c < 2; ++c) {
                if (!s.clap) {
                    Shout(random, sides[c], s.vowel, at, s.length * beat, strength, rate, sound[c]);
                    continue;
                }
                claps = true;
                for (int n = static_cast<int>(random.Between(40, 80)); n > 0; --n) {
                    const double u = random.Uniform();
                    clapping.Clap(random, span.from + at + 0.012 * random.Normal(),
                                  strength * (0.3 + 0.7 * u * u), c);
                }
            }
        }
    }
    Reverb stadium(random, random.Between(1.8, 2.8), random.Between(0.8, 1.2),
                   random.Between(0.8, 1.2), random.Between(0.02, 0.05), rate);
    stadium.Run(random.Between(0.3, 0.5), sound, 0, sound[0].size());
    const double level = std::sqrt((MeanSquare(sound[0], false) + MeanSquare(sound[1], false)) / 2);
    if (level > 0) {
        const size_t first = static_cast<size_t>(span.from * rate);
        for (size_t c = 0; c < 2; ++c) {
            for (size_t i = 0; i < sound[c].size() && first + i < out[c].size(); ++i) {
                out[c][first + i] += rms / level * sound[c][i];
            }
        }
    }
    if (claps) clapping.AddTo(random, random.Between(0.5, 0.8) * rms, out);
}

}  // namespace pairs
