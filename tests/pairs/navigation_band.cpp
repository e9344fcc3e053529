/*
 * Renders a looping four-bar groove by synthesising a few short stereo sounds once and then adding
 * copies of them to the caller's buffer on a grid of eighth notes. Tempo, key, chord pattern and
 * drum colour are drawn first, then the chords, basses and drums are made, and only then does the
 * loop mix them in. The one `Random` runs through all of it, so adding, dropping or reordering a
 * draw changes what a seed gives from there on.
 */
#include "navigation_band.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "biquad.h"
#include "broadcast_synth.h"
#include "material_basics.h"
#include "reverb.h"

namespace pairs {
namespace {

Channels Silence(double seconds, double rate) {
    return Channels(2, std::vector<double>(static_cast<size_t>(seconds * rate), 0.0));
}

// Adds `sound` from `start` s at `gain`, as far as `out` goes.
void Play(const Channels& sound, double start, double gain, double rate, Channels& out) {
    // Both sides are bounded by the left one's length, so `out` needs two channels of equal
    // length. A sound near the end is cut off there, and one starting past it adds nothing.
    // `start` must not be negative, as it becomes an unsigned index.
    const size_t frames = out[0].size(), first = static_cast<size_t>(start * rate);
    for (size_t c = 0; c < 2; ++c) {
        for (size_t i = 0; i < sound[c].size() && first + i < frames; ++i) {
            out[c][first + i] += gain * sound[c][i];
        }
    }
}

// Equal temperament around note 69 at 440 Hz: note 33 lies three octaves below, so 440 / 8 = 55
// Hz.
double Hz(int midi) {
    return 440 * std::pow(2.0, (midi - 69) / 12.0);
}

// An electric piano's chord: each note five partials a little stretched, the higher dying sooner,
// the notes spread from left to right; then a small room.
Channels Chord(Random& random, const int notes[4], double rate) {
    Channels chord = Silence(2.5, rate);
    for (int n = 0; n < 4; ++n) {
        const double hz = Hz(notes[n]), pan = 0.25 + 0.5 * n / 3.0;
        for (int k = 1; k <= 5; ++k) {
            // The stretch grows with the partial: the fifth lands at about 5.019 times the note
            // instead of 5.
            const double stretch = std::sqrt(1 + 0.0003 * k * k);
            Partial(k * hz * stretch, 0.25 / std::pow(k, 1.6), 1.4 / k, 0, pan, rate, chord);
        }
    }
    // Drawn anew for each chord, so the four chords of a groove do not share exactly the same
    // room.
    Reverb room(random, random.Between(0.6, 0.9), 0.4, 0.3, 0.01, rate);
    room.Run(random.Between(0.15, 0.25), chord, 0, chord[0].size());
    return chord;
}

// A round bass note: a sine and a little of its second and third, plucked.
Channels Bass(int midi, double rate) {
    Channels bass = Silence(1.0, rate);
    const double hz = Hz(midi);
    for (size_t i = 0; i < bass[0].size(); ++i) {
        const double u = static_cast<double>(i) / rate, w = 2 * kPi * hz * u;
        // The `min` fades in over 5 ms and out over the last 50 ms. Without the latter the note
        // would stop dead at about a tenth of its level, exp(-1 / 0.45), and click.
        const double v = (std::sin(w) + 0.25 * std::sin(2 * w) + 0.08 * std::sin(3 * w)) *
                         std::exp(-u / 0.45) * std::min({1.0, u / 0.005, (1.0 - u) / 0.05});
        bass[0][i] = bass[1][i] = v;
    }
    return bass;
}

// Soft drums: a kick, a cross-stick and a shaker, the last right of centre.
struct Drums {
    Channels kick, stick, shaker;
};

Drums Kit(Random& random, double rate) {
    Drums kit{Silence(0.3, rate), Silence(0.12, rate), Silence(0.08, rate)};
    double phase = 0;
    for (size_t i = 0; i < kit.kick[0].size(); ++i) {
        const double u = static_cast<double>(i) / rate;
        // Phase is summed in cycles, frame by frame, because the pitch falls from 98 Hz towards 58
        // Hz; multiplying the current pitch by the time would bend it wrongly.
        phase += (58 + 40 * std::exp(-u / 0.02)) / rate;
        kit.kick[0][i] = kit.kick[1][i] =
            std::sin(2 * kPi * phase) * std::exp(-u / 0.09) * std::min(1.0, u / 0.002);
    }
    // The filter carries its state from one `Step` to the next, so the frames must be made in
    // order.
    Biquad wood(Biquad::Kind::kBandPass, random.Between(1600, 2200), 4, rate);
    for (size_t i = 0; i < kit.stick[0].size(); ++i) {
        const double u = static_cast<double>(i) / rate;
        kit.stick[0][i] = kit.stick[1][i] =
            2 * wood.Step(random.Between(-1, 1)) * std::exp(-u / 0.02);
    }
    // The cap keeps the corner below half the rate; it takes over only at rates under 15 kHz.
    Biquad high(Biquad::Kind::kHighPass, std::min(6000.0, 0.4 * rate), 0.7, rate);
    for (size_t i = 0; i < kit.shaker[0].size(); ++i) {
        const double u = static_cast<double>(i) / rate;
        const double v =
            high.Step(random.Between(-1, 1)) * std::min(1.0, u / 0.006) * std::exp(-u / 0.018);
        // 0.6 against 1 puts the left about 4.4 dB under the right.
        kit.shaker[0][i] = 0.6 * v, kit.shaker[1][i] = v;
    }
    return kit;
}

}  // namespace

void PlayBand(Random& random, double rate, Channels& out) {
    const double seconds = static_cast<double>(out[0].size()) / rate;
    const double beat = 60 / random.Between(80, 100), swing = random.Between(0, 0.08);
    const int key = 48 + static_cast<int>(random.Uniform() * 7);  // C3 to F#3
    // Four bars of chords by their roots over the key's; 9 is the relative minor, 2 the second.
    constexpr int kProgressions[][4] = {{0, 9, 5, 7}, {0, 5, 9, 7}, {2, 7, 0, 9}, {0, 4, 5, 7}};
    // Relies on `Uniform()` staying below 1: a draw of exactly 1 would index past the four rows.
    const int* roots = kProgressions[static_cast<size_t>(random.Uniform() * 4)];
    Channels chords[4], basses[4][2];
    for (size_t b = 0; b < 4; ++b) {
        const int root = key + roots[b];
        // Roots 9, 2 and 4 take a minor third and seventh, the others major ones: in key 48, root
        // 9 gives notes 57, 60, 64 and 67.
        const bool minor = roots[b] == 9 || roots[b] == 2 || roots[b] == 4;
        const int notes[4] = {root, root + (minor ? 3 : 4), root + 7, root + (minor ? 10 : 11)};
        chords[b] = Chord(random, notes, rate);
        basses[b][0] = Bass(root - 24, rate);
        basses[b][1] = Bass(root - 17, rate);  // the fifth, under the root
    }
    const Drums kit = Kit(random, rate);
    for (size_t e = 0; static_cast<double>(e) * beat / 2 < seconds; ++e) {
        // Eight eighths to a bar and four bars to a round: e = 37 is bar 0 again, step 5.
        const size_t bar = e / 8 % 4, step = e % 8;
        // Swing delays only the odd eighths, by up to 0.08 of a beat, or 53 ms at 90 beats a
        // minute.
        const double t = static_cast<double>(e) * beat / 2 + (step % 2 == 1 ? swing * beat : 0);
        const double velocity = random.Between(0.8, 1);
        if (step == 0) Play(chords[bar], t, velocity, rate, out);
        if (step == 5) Play(chords[bar], t, 0.55 * velocity, rate, out);
        if (step == 0 || step == 4) Play(basses[bar][0], t, 0.45 * velocity, rate, out);
        if (step == 7 && random.Uniform() < 0.5)
            Play(basses[bar][1], t, 0.35 * velocity, rate, out);
        // The chance is drawn only on step 4, since step 0 short-circuits it; swapping the
        // operands would shift the later draws.
        if (step == 0 || (step == 4 && random.Uniform() < 0.7))
            Play(kit.kick, t, 0.4 * velocity, rate, out);
        if (step == 2 || step == 6) Play(kit.stick, t, 0.25 * velocity, rate, out);
        Play(kit.shaker, t, (step % 2 == 0 ? 0.12 : 0.08) * velocity, rate, out);
    }
}

}  // namespace pairs
