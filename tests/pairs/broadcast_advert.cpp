// The bed of an advert: a bright pop groove, each of its sounds made once and played where the
// pattern puts it, as a producer's samples are, which keeps a long run of adverts cheap.
#include <algorithm>
#include <cmath>

#include "biquad.h"
#include "broadcast_music.h"
#include "broadcast_synth.h"
#include "oscillators.h"
#include "reverb.h"

namespace pairs {
namespace {

// Adds `sound` from `start` s at `gain`.
void Play(const Channels& sound, double start, double gain, double rate, Channels& out) {
    const size_t frames = out[0].size();
    const size_t first = static_cast<size_t>(std::max(0.0, start) * rate);
    for (size_t c = 0; c < 2; ++c) {
        for (size_t i = 0; i < sound[c].size() && first + i < frames; ++i) {
            out[c][first + i] += gain * sound[c][i];
        }
    }
}

// A kick, a snare, a closed and an open hi-hat, the hats well right of centre.
struct Kit {
    Channels kick, snare, hat, open;
};

Kit Drums(Random& random, double rate) {
    auto sound = [&](double seconds) {
        return Channels(2, std::vector<double>(static_cast<size_t>(seconds * rate), 0.0));
    };
    Kit kit{sound(0.3), sound(0.22), sound(0.06), sound(0.3)};
    double phase = 0;
    const double body = random.Between(50, 60);
    for (size_t i = 0; i < kit.kick[0].size(); ++i) {
        const double u = static_cast<double>(i) / rate;
        phase += (body + 100 * std::exp(-u / 0.025)) / rate;
        kit.kick[0][i] = kit.kick[1][i] = std::sin(2 * kPi * phase) * std::exp(-u / 0.1);
    }
    Biquad crack(Biquad::Kind::kBandPass, 2200, 0.8, rate);
    for (size_t i = 0; i < kit.snare[0].size(); ++i) {
        const double u = static_cast<double>(i) / rate;
        kit.snare[0][i] = kit.snare[1][i] =
            (0.7 * crack.Step(random.Between(-1, 1)) * std::exp(-u / 0.06) +
             0.4 * std::sin(2 * kPi * 190 * u) * std::exp(-u / 0.04)) *
            std::min(1.0, u / 0.0005);
    }
    for (Channels* hat : {&kit.hat, &kit.open}) {
        Biquad high(Biquad::Kind::kHighPass, std::min(8000.0, 0.4 * rate), 0.7, rate);
        Biquad under(Biquad::Kind::kLowPass, std::min(13000.0, 0.4 * rate), 0.7, rate);
        const double decay = hat == &kit.hat ? 0.015 : 0.09;
        for (size_t i = 0; i < (*hat)[0].size(); ++i) {
            const double v = under.Step(high.Step(random.Between(-1, 1))) *
                             std::exp(-static_cast<double>(i) / rate / decay);
            (*hat)[0][i] = 0.4 * v, (*hat)[1][i] = v;
        }
    }
    return kit;
}

// A chord as a keyboard's pluck: three notes of four partials each, spread from side to side.
Channels Pluck(const int notes[3], double rate) {
    Channels chord(2, std::vector<double>(static_cast<size_t>(1.2 * rate), 0.0));
    for (int n = 0; n < 3; ++n) {
        const double hz = 440 * std::pow(2.0, (notes[n] - 69) / 12.0);
        for (int k = 1; k <= 4; ++k) {
            Partial(k * hz, 1.0 / k, 0.15 / k, 0, 0.15 + 0.35 * n, rate, chord);
        }
    }
    return chord;
}

}  // namespace

Channels AdvertMusic(Random& random, double seconds, double rate) {
    const size_t frames = static_cast<size_t>(seconds * rate);
    Channels out(2, std::vector<double>(frames, 0.0));
    const double beat = 60 / random.Between(100, 124), eighth = beat / 2;
    const int key = 40 + static_cast<int>(random.Uniform() * 8);  // E2 to B2
    // Four bars of chords by their roots over the key's; 9 is the relative minor.
    constexpr int kProgressions[][4] = {{0, 7, 9, 5}, {0, 5, 9, 7}, {9, 5, 0, 7}, {0, 9, 5, 7}};
    const int* progression = kProgressions[static_cast<size_t>(random.Uniform() * 4)];
    const Kit kit = Drums(random, rate);
    Channels chords[4];
    for (size_t b = 0; b < 4; ++b) {
        const int root = key + 24 + progression[b];
        const int notes[3] = {root, root + (progression[b] == 9 ? 3 : 4), root + 7};
        chords[b] = Pluck(notes, rate);
    }
    std::vector<double> bass(frames, 0.0);
    for (size_t e = 0; static_cast<double>(e) * eighth < seconds; ++e) {
        const double t = static_cast<double>(e) * eighth;
        const size_t bar = e / 8 % 4, step = e % 8;
        const double velocity = random.Between(0.85, 1);
        if (step == 0 || step == 4 || (step == 5 && random.Uniform() < 0.3)) {
            Play(kit.kick, t, 0.6 * velocity, rate, out);
        }
        if (step == 2 || step == 6) Play(kit.snare, t, 0.35 * velocity, rate, out);
        const bool open = step == 7 && random.Uniform() < 0.25;
        Play(open ? kit.open : kit.hat, t, (step % 2 == 0 ? 0.12 : 0.07) * velocity, rate, out);
        if (step % 2 == 1) Play(chords[bar], t, 0.05 * velocity, rate, out);
        // The bass, the root in eighths, an octave up now and then off the beat.
        const int note =
            key + progression[bar] + (step % 2 == 1 && random.Uniform() < 0.3 ? 12 : 0);
        const double hz = 440 * std::pow(2.0, (note - 69) / 12.0), length = 0.85 * eighth;
        double phase = 0, dying = velocity;
        const double fall = std::exp(-1 / (0.4 * rate));
        const size_t first = static_cast<size_t>(t * rate);
        for (size_t i = 0; i < static_cast<size_t>(length * rate) && first + i < frames; ++i) {
            const double u = static_cast<double>(i) / rate;
            bass[first + i] +=
                dying * Saw(phase, hz / rate) * std::min({1.0, u / 0.003, (length - u) / 0.01});
            phase += hz / rate;
            if (phase >= 1) phase -= 1;
            dying *= fall;
        }
    }
    Biquad(Biquad::Kind::kLowPass, 600, 0.8, rate).Run(bass);
    for (size_t i = 0; i < frames; ++i) out[0][i] += 0.3 * bass[i], out[1][i] += 0.3 * bass[i];
    // The studio's room, which spreads the tails apart.
    Reverb room(random, random.Between(0.7, 1.1), 0.5, 0.35, 0.008, rate);
    room.Run(random.Between(0.2, 0.3), out, 0, frames);
    return out;
}

}  // namespace pairs
