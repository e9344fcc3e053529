/*
 * Adds single decaying sines and detuned sawtooth chords to a stereo buffer. Both functions mix
 * into what `out` already holds and stop at its end, so sounds can be layered in turn and may ring
 * past it.
 */
#include "broadcast_synth.h"

#include <algorithm>

#include "oscillators.h"

namespace pairs {

void Partial(double hz, double amplitude, double decay, double start, double pan, double rate,
             Channels& out) {
    // Skips partials too near half the rate, and negative starts, which could not be turned into
    // an index.
    if (hz >= 0.45 * rate || start < 0) return;
    const size_t frames = out[0].size();
    const size_t first = static_cast<size_t>(start * rate);
    // The inner min makes the count zero when the start lies past the end, where an unsigned
    // subtraction would wrap.
    const size_t count = std::min(frames - std::min(frames, first),
                                  static_cast<size_t>(8 * decay * rate));  // 70 dB
    double gain[2];
    Pan(pan, gain);
    const double c = std::cos(2 * kPi * hz / rate), s = std::sin(2 * kPi * hz / rate);
    const double fall = std::exp(-1 / (decay * rate));
    double re = 1, im = 0;
    for (size_t i = 0; i < count; ++i) {
        // Rising over a ms, so that even a high partial starts without a click.
        const double v = amplitude * im * std::min(1.0, static_cast<double>(i) / (0.001 * rate));
        out[0][first + i] += gain[0] * v;
        out[1][first + i] += gain[1] * v;
        // Turns the point (re, im) by one sample's angle, so im follows a sine from zero without a
        // call to sin. `next` holds the new re because im still needs the old one.
        const double next = re * c - im * s;
        im = re * s + im * c;
        re = next;
        amplitude *= fall;
    }
}

void Stab(Random& random, const std::vector<int>& midi, double start, double length, double decay,
          double bright, double close, double level, double rate, Channels& out) {
    const size_t frames = out[0].size();
    const size_t first = static_cast<size_t>(std::max(0.0, start) * rate);
    const size_t count =
        std::min(frames - std::min(frames, first), static_cast<size_t>(length * rate));
    const double spread = random.Between(5, 12), near = random.Between(1, 4);  // cents
    for (size_t c = 0; c < 2; ++c) {
        std::vector<double> phases, steps;
        for (int note : midi) {
            // The sides are detuned in mirror image: with 10 and 2 cents, the left has -10 and +2,
            // the right +10 and -2. Phases are drawn separately for each, which widens the chord.
            for (double cents : {c == 0 ? -spread : spread, c == 0 ? near : -near}) {
                steps.push_back(440 * std::pow(2.0, (note - 69 + cents / 100) / 12) / rate);
                phases.push_back(random.Uniform());
            }
        }
        Swept filter;
        double low = 0, band = 0, dying = 1;
        const double fall = std::exp(-1 / (decay * rate));
        for (size_t i = 0; i < count; ++i, dying *= fall) {
            const double u = static_cast<double>(i) / rate;
            // The cutoff falls from `bright` towards a fifth of it, for instance from 6000 Hz to
            // about 2960 after `close` seconds. Retuning every 16 samples saves work.
            if (i % 16 == 0) filter.Tune(bright * (0.2 + 0.8 * std::exp(-u / close)), 1.3, rate);
            double sum = 0;
            for (size_t k = 0; k < steps.size(); ++k) {
                sum += Saw(phases[k], steps[k]);
                phases[k] += steps[k];
                if (phases[k] >= 1) phases[k] -= 1;
            }
            filter.Step(sum, low, band);
            // Fades out over the last 150 ms of `length`, on top of the decay.
            out[c][first + i] +=
                level * std::min({1.0, u / 0.003, (length - u) / 0.15}) * dying * low;
        }
    }
}

}  // namespace pairs
