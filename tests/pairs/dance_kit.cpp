/*
 * Builds a dance track's drum sounds out of sines and filtered noise, and mixes them bar by bar
 * into a two-channel buffer. MakeDanceKit makes the sounds once, and PlayDrums places them by the
 * plan's beat and bar roles, leaving it to the two Add overloads to clip what falls outside the
 * buffer. Making and playing both draw from the caller's Random, so adding, dropping or reordering
 * a draw changes what follows it. Playing adds to what `out` already holds, so `out` must come
 * with two channels of equal length.
 */
#include "dance_kit.h"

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

// A sine swept down from about 150 Hz to a body of about 50, held a moment and dying away, driven
// a little into its own saturation, with a click of noise and a blip at its attack.
std::vector<double> Kick(Random& random, double rate) {
    std::vector<double> kick(static_cast<size_t>(0.45 * rate));
    const double top = random.Between(140, 165), body = random.Between(47, 56);
    const double sweep = random.Between(0.025, 0.045), hold = random.Between(0.04, 0.08);
    const double decay = random.Between(0.11, 0.18), blip = random.Between(1200, 2200);
    // The cutoff is held to 0.4 of the rate, below half of it: 3500 Hz at 48000, but 3200 at 8000.
    Biquad click(Biquad::Kind::kHighPass, std::min(3500.0, 0.4 * rate), 0.7, rate);
    double phase = 0;
    for (size_t i = 0; i < kick.size(); ++i) {
        const double u = static_cast<double>(i) / rate;
        // Phase counts cycles and gathers the falling frequency sample by sample. With a top of
        // 150 Hz and a body of 50, the pitch one `sweep` in is 50 + 100/e, about 87 Hz.
        phase += (body + (top - body) * std::exp(-u / sweep)) / rate;
        const double thump =
            std::sin(2 * kPi * phase) * (u < hold ? 1 : std::exp(-(u - hold) / decay));
        // Dividing by tanh(1.6) keeps a full thump of 1 at 1, while one of 0.5 is lifted to about
        // 0.72.
        kick[i] = std::tanh(1.6 * thump) / std::tanh(1.6) +
                  0.35 * click.Step(random.Between(-1, 1)) * std::exp(-u / 0.0015) +
                  0.15 * std::sin(2 * kPi * blip * u) * std::exp(-u / 0.003);
    }
    // With the longest hold and decay the thump is still at exp(-0.37 / 0.18), about 0.13, when
    // the buffer ends. The last 30 ms therefore fall in a line to exactly zero, so that the cut
    // makes no click.
    const size_t fall = static_cast<size_t>(0.03 * rate);
    for (size_t i = 0; i < fall; ++i) {
        kick[kick.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fall);
    }
    return kick;
}

// Hands clapped a few ms apart, each a burst of band noise, the last ringing on; then a small
// room, whose tail is each side's own.
Channels Clap(Random& random, double rate) {
    Channels clap = Silence(0.6, rate);
    Biquad band(Biquad::Kind::kBandPass, random.Between(1000, 1600), 1.2, rate);
    const int claps = 3 + static_cast<int>(random.Uniform() * 2);
    const double apart = random.Between(0.008, 0.013), ring = random.Between(0.06, 0.11);
    for (size_t i = 0; i < clap[0].size(); ++i) {
        const double u = static_cast<double>(i) / rate;
        // Which clap this sample belongs to, held at the last one so that it rings to the end.
        // With three claps 0.01 s apart, u = 0.025 gives k = 2 and 0.005 s since its start; u =
        // 0.05 would give 5, is held at 2, and gives 0.03 s.
        const int k = std::min(claps - 1, static_cast<int>(u / apart));
        const double since = u - k * apart;
        const double env = std::exp(-since / (k == claps - 1 ? ring : 0.004));
        clap[0][i] = clap[1][i] = 3 * band.Step(random.Between(-1, 1)) * env;
    }
    Reverb room(random, random.Between(0.5, 0.9), 0.35, 0.25, 0.006, rate);
    room.Run(random.Between(0.2, 0.35), clap, 0, clap[0].size());
    return clap;
}

// High noise dying away with time constant `decay`, bright around 10 kHz, at `pan`.
Channels Hat(Random& random, double decay, double pan, double rate) {
    // Seven time constants bring the noise down to about a thousandth, so the end needs no fade. A
    // decay of 0.004 s gives 28 ms; one of 0.08 s would give 0.56 s and is cut to 0.5.
    Channels hat = Silence(std::min(0.5, 7 * decay), rate);
    Biquad sheen(Biquad::Kind::kBandPass, std::min(10000.0, 0.4 * rate), 1.5, rate);
    std::vector<double> x(hat[0].size());
    for (double& v : x) v = random.Between(-1, 1);
    Butterworth4(Biquad::Kind::kHighPass, std::min(7000.0, 0.35 * rate), rate, x);
    double gain[2];
    Pan(pan, gain);
    for (size_t i = 0; i < x.size(); ++i) {
        const double u = static_cast<double>(i) / rate;
        const double v = (x[i] + sheen.Step(x[i])) * std::exp(-u / decay) * std::min(1.0, u / 3e-4);
        hat[0][i] = gain[0] * v, hat[1][i] = gain[1] * v;
    }
    return hat;
}

// A cymbal's wash, each side its own noise, dying over a second or so.
Channels Crash(Random& random, double rate) {
    Channels crash = Silence(2.5, rate);
    const double decay = random.Between(0.6, 1.0);
    for (std::vector<double>& side : crash) {
        for (double& v : side) v = random.Between(-1, 1);
        Butterworth4(Biquad::Kind::kHighPass, std::min(4000.0, 0.3 * rate), rate, side);
        for (size_t i = 0; i < side.size(); ++i) {
            const double u = static_cast<double>(i) / rate;
            // Rises over 1 ms and falls to zero over the last 0.2 s. The 2.5 here must match the
            // length given to Silence above.
            side[i] *= std::exp(-u / decay) * std::min({1.0, u / 0.001, (2.5 - u) / 0.2});
        }
    }
    return crash;
}

// Adds `sound` from the file's frame `start`, which may lie before it, at `gain`.
void Add(const Channels& sound, long long start, double gain, Channels& out) {
    const long long frames = static_cast<long long>(out[0].size());
    // Keeps only the frames that land inside `out`. With 1000 frames in `out` and 250 in the
    // sound, a start of -100 adds frames 100 to 249, and a start of 900 adds 0 to 99. A sound
    // wholly outside leaves the range empty.
    const long long from = std::max(0LL, -start);
    const long long to = std::min(static_cast<long long>(sound[0].size()), frames - start);
    for (size_t c = 0; c < 2; ++c) {
        for (long long i = from; i < to; ++i) {
            out[c][static_cast<size_t>(start + i)] += gain * sound[c][static_cast<size_t>(i)];
        }
    }
}

// The same clipping for a one-channel sound, added equally to both sides so that it sits in the
// centre.
void Add(const std::vector<double>& sound, long long start, double gain, Channels& out) {
    const long long frames = static_cast<long long>(out[0].size());
    const long long from = std::max(0LL, -start);
    const long long to = std::min(static_cast<long long>(sound.size()), frames - start);
    for (long long i = from; i < to; ++i) {
        const double v = gain * sound[static_cast<size_t>(i)];
        out[0][static_cast<size_t>(start + i)] += v;
        out[1][static_cast<size_t>(start + i)] += v;
    }
}

}  // namespace

DanceKit MakeDanceKit(Random& random, double rate) {
    DanceKit kit;
    kit.kick = Kick(random, rate);
    kit.clap = Clap(random, rate);
    // The closed hats to one side and the open ones to the other.
    const double closedPan =
        random.Uniform() < 0.5 ? random.Between(0.2, 0.35) : random.Between(0.65, 0.8);
    const double openPan = 1 - closedPan + random.Between(-0.05, 0.05);
    // PlayDrums picks among exactly four closed and two open hats, so these counts and its
    // multipliers must change together.
    for (int k = 0; k < 4; ++k) {
        kit.closed.push_back(Hat(random, random.Between(0.004, 0.012), closedPan, rate));
    }
    for (int k = 0; k < 2; ++k) {
        kit.open.push_back(Hat(random, random.Between(0.04, 0.08), openPan, rate));
    }
    kit.crash = Crash(random, rate);
    return kit;
}

void PlayDrums(Random& random, const DancePlan& plan, const DanceKit& kit, Channels& out) {
    const size_t bar = plan.Bar(), frames = out[0].size();
    const double beat = static_cast<double>(plan.beat);
    const double swing = random.Between(0, 0.12);
    // With bars of 1000 frames, an offset of 2500 and 3000 frames, these are bars 2 and 5. If the
    // file ends right on a bar line, `last` begins at its end and adds nothing, though it may
    // still draw random numbers.
    const size_t first = plan.offset / bar, last = (plan.offset + frames) / bar;
    // From the bar before, whose tails may reach into the file.
    for (size_t b = first > 0 ? first - 1 : 0; b <= last; ++b) {
        const BarRole& role = plan.Role(b);
        const long long start =
            static_cast<long long>(b * bar) - static_cast<long long>(plan.offset);
        // Each place is rounded from the bar's own start, so rounding errors do not pile up along
        // the bar.
        auto at = [&](double beats) { return start + std::llround(beats * beat); };
        if (role.breakdown) {
            // The roll: eighths, then sixteenths, growing louder into the drop.
            const size_t fromEnd = role.of - role.at;
            if (fromEnd > 2) continue;
            const int steps = fromEnd == 2 ? 8 : 16;
            for (int s = 0; s < steps; ++s) {
                // Runs from 0 to 0.44 over the eighths and from 0.5 to 0.97 over the sixteenths,
                // so the gain climbs from 0.1 through 0.25 at the bar line to about 0.66.
                const double rise = (fromEnd == 2 ? 0 : 0.5) + 0.5 * s / steps;
                Add(kit.clap, at(4.0 * s / steps), 0.1 + 0.6 * rise * rise, out);
            }
            continue;
        }
        if (role.Drop(b)) Add(kit.crash, start, 0.5, out);
        for (int k = 0; k < 4; ++k) {
            Add(kit.kick, at(k), 0.6, out);
            if (k % 2 == 1) Add(kit.clap, at(k), random.Between(0.85, 1), out);
            const Channels& open = kit.open[static_cast<size_t>(random.Uniform() * 2)];
            Add(open, at(k + 0.5), 0.6 * random.Between(0.85, 1), out);
            // Swing delays both sixteenths by at most 0.03 of a beat; the off-beat between them
            // stays in place.
            for (double sixteenth : {0.25 + swing / 4, 0.75 + swing / 4}) {
                const Channels& closed = kit.closed[static_cast<size_t>(random.Uniform() * 4)];
                Add(closed, at(k + sixteenth), 0.5 * random.Between(0.5, 1), out);
            }
        }
        // The extra clap falls on the bar's last sixteenth, unswung, so it comes no later than the
        // closed hat there.
        if (role.at % 8 == 7) Add(kit.clap, at(3.75), 0.5, out);
    }
}

}  // namespace pairs
