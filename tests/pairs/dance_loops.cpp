#include "dance_loops.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "biquad.h"
#include "broadcast_synth.h"
#include "material_basics.h"
#include "oscillators.h"

namespace pairs {
namespace {

double Hz(double midi) {
    return 440 * std::pow(2.0, (midi - 69) / 12);
}

// The frames of a loop that sound.
struct Sounded {
    size_t from, to;
    bool Meets(size_t first, size_t count) const { return first < to && first + count > from; }
};

// The frame of the loop that sixteenth `s` of it starts on.
size_t Sixteenth(const DancePlan& plan, size_t s) {
    return static_cast<size_t>(std::llround(static_cast<double>(s * plan.beat) / 4));
}

// The chords, each held for as long as the plan holds it, rising in some tens of ms and dying
// over a quarter of a second into the next; each side plays each note on two saws a few cents
// apart, its own cents, so that the sides beat unlike one another and the pad sounds wide, over
// a pair nearly in tune in the centre. The saws are summed first and then shaped, over the frames
// that sound.
void Pad(Random& random, const DancePlan& plan, Sounded sounded, double rate, Channels& pad) {
    const double cents[3][2] = {{-random.Between(7, 14), random.Between(2, 5)},
                                {random.Between(7, 14), -random.Between(2, 5)},
                                {0, random.Between(-1, 1)}};
    const int extra = random.Uniform() < 0.5 ? 10 : 14;  // a seventh or a ninth over the triad
    const double attack = random.Between(0.03, 0.08) * rate, release = 0.25 * rate;
    const size_t span = plan.barsPerChord * plan.Bar();
    std::vector<double> voices[3];  // each side's own saws, and those of the centre
    for (size_t first = 0; first < plan.Loop(); first += span) {
        const int degree = plan.Chord(first / plan.Bar());
        const size_t count = std::min(pad[0].size() - first, span + static_cast<size_t>(release));
        const bool heard = sounded.Meets(first, count);
        const size_t from = heard ? std::max(first, sounded.from) - first : 0;
        const size_t to = heard ? std::min(first + count, sounded.to) - first : 0;
        for (std::vector<double>& side : voices) side.assign(to - from, 0.0);
        for (int interval : {0, Third(degree), 7, extra}) {
            int midi = plan.key + degree + interval;
            while (midi < 52) midi += 12;
            for (size_t c = 0; c < 3; ++c) {
                for (double detune : cents[c]) {
                    const double step = Hz(midi + detune / 100) / rate;
                    double phase = random.Uniform() + static_cast<double>(from) * step;
                    phase -= std::floor(phase);
                    for (double& v : voices[c]) {
                        v += Saw(phase, step);
                        phase += step;
                        if (phase >= 1) phase -= 1;
                    }
                }
            }
        }
        for (size_t i = from; i < to; ++i) {
            const double u = static_cast<double>(i), hold = static_cast<double>(span);
            const double env = 0.03 * (u < hold ? std::min(1.0, u / attack)
                                                : std::max(0.0, 1 - (u - hold) / release));
            const double centre = 0.7 * voices[2][i - from];
            for (size_t c = 0; c < 2; ++c)
                pad[c][first + i] += env * (voices[c][i - from] + centre);
        }
    }
}

// Notes on the steps of a pattern of sixteenths, the chord's root and now and then its octave, a
// saw with a sine an octave under its harmonics, through a resonant low-pass that opens at each
// note and closes within a tenth of a second or so, and a little saturation.
void Bass(Random& random, const DancePlan& plan, Sounded sounded, double rate,
          std::vector<double>& bass) {
    constexpr bool kLines[][16] = {{0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0},
                                   {0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1},
                                   {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1},
                                   {0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1}};
    const bool* line = kLines[static_cast<size_t>(random.Uniform() * 4)];
    const double cut = random.Between(150, 300), opening = random.Between(2, 5);
    const double close = std::exp(-1 / (random.Between(0.04, 0.12) * rate));
    const double q = random.Between(1.2, 2.5), gate = random.Between(0.6, 0.9);
    const size_t count = static_cast<size_t>(gate * static_cast<double>(plan.beat) / 4);
    const double fall = 0.006 * rate;
    std::vector<double> lift(bass.size(), 0.0);
    for (size_t s = 0; s < 16 * DancePlan::kLoopBars; ++s) {
        if (!line[s % 16]) continue;
        const size_t first = Sixteenth(plan, s);
        const int root = plan.key + plan.Chord(s / 16);
        const double step = Hz(root + (random.Uniform() < 0.2 ? 12 : 0)) / rate;
        const double velocity = random.Between(0.85, 1);
        if (!sounded.Meets(first, count)) continue;
        double phase = 0, open = 1;
        for (size_t i = 0; i < count; ++i, open *= close) {
            const double env = std::min({1.0, static_cast<double>(i) / (0.002 * rate),
                                         static_cast<double>(count - i) / fall});
            bass[first + i] += velocity * env * (Saw(phase, step) - std::sin(2 * kPi * phase));
            lift[first + i] = open;
            phase += step;
            if (phase >= 1) phase -= 1;
        }
    }
    Swept filter;
    double low = 0, band = 0;
    for (size_t i = 0; i < bass.size(); ++i) {
        if (i % 16 == 0) filter.Tune(cut * (1 + opening * lift[i]), q, rate);
        filter.Step(bass[i], low, band);
        bass[i] = std::tanh(1.5 * low) / 1.5;
    }
}

// Each note of the arpeggio echoes a dotted eighth later from the other side, and again from its
// own.
void Echo(size_t delay, Channels& arp) {
    const Channels dry = arp;
    for (size_t c = 0; c < 2; ++c) {
        for (size_t i = 0; i + delay < dry[c].size(); ++i) {
            arp[c][i + delay] += 0.35 * dry[1 - c][i];
            if (i + 2 * delay < dry[c].size()) arp[c][i + 2 * delay] += 0.12 * dry[c][i];
        }
    }
}

// Sixteenths over the chord's notes in a pattern of its own, each a pluck of a saw and a square
// dying within a tenth of a second or so, hard left and hard right in turn, then echoing.
void Arp(Random& random, const DancePlan& plan, Sounded sounded, double rate, Channels& arp) {
    constexpr size_t kPatterns[][8] = {{0, 1, 2, 3, 0, 1, 2, 3},
                                       {0, 1, 2, 3, 4, 3, 2, 1},
                                       {0, 2, 1, 3, 2, 4, 3, 5},
                                       {0, 2, 4, 2, 1, 3, 5, 3}};
    const size_t* pattern = kPatterns[static_cast<size_t>(random.Uniform() * 4)];
    const double decay = random.Between(0.06, 0.14), left = random.Between(0.08, 0.22);
    const double fall = std::exp(-1 / (decay * rate));
    const size_t length = std::min(static_cast<size_t>(5 * decay * rate), plan.beat / 2);
    for (size_t s = 0; s < 16 * DancePlan::kLoopBars; ++s) {
        const int degree = plan.Chord(s / 16);
        int root = plan.key + degree;
        while (root < 60) root += 12;
        const int tones[6] = {root,      root + Third(degree),      root + 7,
                              root + 12, root + 12 + Third(degree), root + 19};
        const double step = Hz(tones[pattern[s % 8]]) / rate;
        double gain[2];
        Pan(s % 2 == 0 ? left : 1 - left, gain);
        double level = 0.1 * (s % 4 == 0 ? 1 : 0.8) * random.Between(0.85, 1);
        double phase = random.Uniform();
        const size_t first = Sixteenth(plan, s);
        if (!sounded.Meets(first, length)) continue;
        for (size_t i = 0; i < length; ++i, level *= fall) {
            const double v = level * std::min(1.0, static_cast<double>(i) / (0.002 * rate)) *
                             (Saw(phase, step) + Square(phase, step));
            arp[0][first + i] += gain[0] * v, arp[1][first + i] += gain[1] * v;
            phase += step;
            if (phase >= 1) phase -= 1;
        }
    }
    const double bright = std::min(random.Between(2500, 5000), 0.4 * rate);
    for (std::vector<double>& side : arp) {
        Biquad(Biquad::Kind::kLowPass, bright, 0.9, rate).Run(side);
    }
    Echo(3 * plan.beat / 4, arp);
}

}  // namespace

DanceLoop MakeDanceLoop(Random& random, const DancePlan& plan, size_t from, size_t to,
                        double rate) {
    const size_t frames = plan.Loop() + static_cast<size_t>(kLoopTail * rate);
    DanceLoop loop{Channels(2, std::vector<double>(frames, 0.0)), std::vector<double>(frames, 0.0),
                   Channels(2, std::vector<double>(frames, 0.0))};
    // Echoes and the filters' ringing reach a little past the notes that make them.
    const size_t before = std::min(from, static_cast<size_t>(kLoopTail * rate));
    const Sounded sounded{from - before, std::min(frames, to)};
    Pad(random, plan, sounded, rate, loop.pad);
    Bass(random, plan, sounded, rate, loop.bass);
    Arp(random, plan, sounded, rate, loop.arp);
    return loop;
}

}  // namespace pairs
