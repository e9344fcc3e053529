// A station's jingle and the sound of its ident.
#include <algorithm>
#include <cmath>

#include "biquad.h"
#include "broadcast_music.h"
#include "broadcast_synth.h"
#include "reverb.h"

namespace pairs {
namespace {

// A kick under the held chord, a sine swept down to its body, and a crash of high noise, each
// side its own, dying over a second or so.
void Hit(Random& random, double start, double rate, Channels& out) {
    const size_t frames = out[0].size();
    const size_t first = static_cast<size_t>(start * rate);
    const size_t kick = static_cast<size_t>(0.35 * rate), crash = static_cast<size_t>(1.6 * rate);
    double phase = 0;
    for (size_t i = 0; i < kick && first + i < frames; ++i) {
        const double u = static_cast<double>(i) / rate;
        phase += (48 + 90 * std::exp(-u / 0.03)) / rate;
        const double v = 0.5 * std::sin(2 * kPi * phase) * std::exp(-u / 0.12);
        out[0][first + i] += v, out[1][first + i] += v;
    }
    for (size_t c = 0; c < 2; ++c) {
        Biquad high(Biquad::Kind::kHighPass, std::min(5500.0, 0.4 * rate), 0.7, rate);
        Biquad under(Biquad::Kind::kLowPass, std::min(12000.0, 0.4 * rate), 0.7, rate);
        for (size_t i = 0; i < crash && first + i < frames; ++i) {
            const double u = static_cast<double>(i) / rate;
            out[c][first + i] += 0.12 * under.Step(high.Step(random.Between(-1, 1))) *
                                 std::exp(-u / 0.45) * std::min(1.0, u / 0.002);
        }
    }
}

// The whoosh of an ident, `length` s from its start: noise through a band that rises as it
// swells and crosses from one side to the other, gone as the logo begins.
void Whoosh(Random& random, double length, double rate, Channels& out) {
    const double from = random.Between(300, 600);
    const double to = std::min(random.Between(5000, 9000), 0.4 * rate);
    const bool rightward = random.Uniform() < 0.5;
    const size_t count = std::min(out[0].size(), static_cast<size_t>(length * rate));
    Swept band;
    double low = 0, mid = 0, gain[2];
    for (size_t i = 0; i < count; ++i) {
        const double u = static_cast<double>(i) / (length * rate);
        if (i % 16 == 0) band.Tune(from * std::pow(to / from, u), 2.5, rate);
        band.Step(random.Between(-1, 1), low, mid);
        Pan(rightward ? 0.15 + 0.7 * u : 0.85 - 0.7 * u, gain);
        const double v = 0.5 * mid * u * u * std::min(1.0, (1 - u) / 0.15);
        out[0][i] += gain[0] * v, out[1][i] += gain[1] * v;
    }
}

// A tone and its octave gliding up from 180 Hz to some 2.5 kHz between `start` and `end` s.
void Sweep(double start, double end, double rate, Channels& out) {
    const size_t first = static_cast<size_t>(start * rate);
    const size_t last = std::min(out[0].size(), static_cast<size_t>(end * rate));
    double phase = 0;
    for (size_t i = first; i < last; ++i) {
        const double u = static_cast<double>(i - first) / static_cast<double>(last - first);
        phase += 180 * std::pow(14.0, u) / rate;
        phase -= std::floor(phase);
        const double v = 0.12 * std::sin(kPi * u) *
                         (std::sin(2 * kPi * phase) + 0.4 * std::sin(4 * kPi * phase));
        out[0][i] += v, out[1][i] += v;
    }
}

// The logo from `start` s: four bells of a struck bar's inharmonic partials, a motif of the key,
// the last echoing from side to side.
void Logo(Random& random, double start, double rate, Channels& out) {
    constexpr int kMotifs[][4] = {{12, 7, 4, 0}, {0, 4, 7, 12}, {7, 12, 16, 12}, {0, 7, 12, 16}};
    constexpr double kRatios[5] = {1, 2, 3.01, 4.1, 5.35}, kLevels[5] = {1, 0.6, 0.35, 0.25, 0.12};
    constexpr double kDecays[5] = {1, 0.7, 0.45, 0.3, 0.2};
    const int* motif = kMotifs[static_cast<size_t>(random.Uniform() * 4)];
    const int key = 67 + static_cast<int>(random.Uniform() * 6);
    const double spacing = random.Between(0.16, 0.22), ring = random.Between(0.8, 1.4);
    const double echo = random.Between(0.18, 0.3);
    for (int n = 0; n < 4; ++n) {
        const double hz = 440 * std::pow(2.0, (key + motif[n] - 69) / 12.0);
        for (int e = 0; e < (n == 3 ? 4 : 1); ++e) {
            const double pan = e == 0 ? (n % 2 == 0 ? 0.4 : 0.6) : (e % 2 == 1 ? 0.1 : 0.9);
            for (size_t k = 0; k < 5; ++k) {
                Partial(hz * kRatios[k], 0.12 * kLevels[k] * std::pow(0.45, e), ring * kDecays[k],
                        start + n * spacing + e * echo, pan, rate, out);
            }
        }
    }
}

}  // namespace

Channels Jingle(Random& random, double seconds, double rate) {
    Channels out(2, std::vector<double>(static_cast<size_t>(seconds * rate), 0.0));
    // Stabs by the sixteenth on a beat of 126-150, on two chords, and the key's chord on the
    // ninth sixteenth; a short jingle plays them quicker.
    constexpr int kPatterns[][4] = {{0, 3, 6, -1}, {0, 2, 3, 6}, {0, 3, 4, 7}, {0, 1, 4, 6}};
    constexpr int kChords[][4] = {{5, 9, 12, 17}, {7, 11, 14, 19}, {9, 12, 16, 21}, {2, 5, 9, 14}};
    const int* pattern = kPatterns[static_cast<size_t>(random.Uniform() * 4)];
    const size_t a = static_cast<size_t>(random.Uniform() * 4), b = (a + 1) % 4;
    const int key = 55 + static_cast<int>(random.Uniform() * 7);
    double sixteenth = 15 / random.Between(126, 150);
    sixteenth = std::min(sixteenth, std::max(0.03, (seconds - 0.5) / 8));
    const double bright = std::min(random.Between(5000, 8000), 0.4 * rate);
    for (int k = 0; k < 4 && pattern[k] >= 0; ++k) {
        std::vector<int> notes;
        for (int n : kChords[k < 2 ? a : b]) notes.push_back(key + n - 12);
        notes.push_back(key + kChords[k < 2 ? a : b][0] - 24);
        Stab(random, notes, 0.02 + pattern[k] * sixteenth, 0.3, random.Between(0.09, 0.15), bright,
             0.08, 0.1, rate, out);
    }
    // The held chord, the key's with its ninth, spread over two octaves.
    const double at = 0.02 + 8 * sixteenth;
    const double hold = std::max(0.2, seconds - at);
    std::vector<int> chord;
    for (int n : {-12, 0, 7, 12, 16, 19, 26}) chord.push_back(key + n);
    Stab(random, chord, at, hold, random.Between(0.6, 1.2), bright, 0.35, 0.08, rate, out);
    Hit(random, at, rate, out);
    Reverb hall(random, random.Between(1.2, 1.8), 0.6, 0.5, 0.012, rate);
    hall.Run(random.Between(0.3, 0.5), out, 0, out[0].size());
    return out;
}

Channels Ident(Random& random, double seconds, double rate) {
    Channels out(2, std::vector<double>(static_cast<size_t>(seconds * rate), 0.0));
    const double whoosh = std::min(0.45 * seconds, random.Between(0.6, 1.2));
    Whoosh(random, whoosh, rate, out);
    Sweep(0.5 * whoosh, whoosh, rate, out);
    Logo(random, whoosh, rate, out);
    Reverb hall(random, random.Between(1.3, 1.9), 0.7, 0.6, 0.015, rate);
    hall.Run(random.Between(0.35, 0.5), out, 0, out[0].size());
    return out;
}

}  // namespace pairs
