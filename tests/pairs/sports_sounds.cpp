/*
 * Renders a whistle blow or a round of applause into a mono or per-side scratch buffer, levels it,
 * then adds it to what the output already holds, so the order of sounds doesn't matter beyond
 * their random draws. A whistle's blasts are laid in one buffer, scaled by their own peak, panned
 * and echoed. Applause gathers raw noise bursts by side and hand shape first and filters them in
 * one go, so clapping must be complete before it is added. Sound that runs past the end of the
 * output is dropped.
 */
#include "sports_sounds.h"

#include <algorithm>
#include <cmath>

#include "biquad.h"
#include "broadcast_synth.h"
#include "broadcast_voice.h"
#include "material_basics.h"

namespace pairs {
namespace {

// One blast of `length` s: the tone slides up a few per cent into its pitch as the breath comes,
// and the pea's warble moves its pitch and its strength, a little off step with each other; a
// breath of noise about the tone, and a faint second harmonic. The warble turns as a phasor, its
// step found every 64 frames as the breath tires and slows it.
void Blast(Random& random, const Whistle& whistle, double length, double rate, size_t first,
           std::vector<double>& out) {
    // Cosine and sine of 1 radian, used below to run the strength's warble that far ahead of the
    // pitch's without another sine call.
    constexpr double kCos1 = 0.54030230586813977, kSin1 = 0.84147098480789651;
    const size_t count = static_cast<size_t>(length * rate);
    Swept breath;
    breath.Tune(whistle.hz, 3, rate);
    // The slide starts 5% below pitch and shrinks with a time constant of 30 ms, so about 1.8% is
    // left after 30 ms.
    const double drift = random.Between(0.03, 0.08), settle = std::exp(-1 / (0.03 * rate));
    const double start = 2 * kPi * random.Uniform();
    double phase = 0, slide = 0.05, c = std::cos(start), s = std::sin(start), turn[2] = {1, 0};
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        const double u = static_cast<double>(i) / rate;
        if (i % 64 == 0) {
            const double step = 2 * kPi * whistle.warble * (1 - drift * u / length) / rate;
            // Repeated rotation lets rounding change the phasor's length, which would alter the
            // warble's depth, so it is brought back to 1 here.
            const double size = std::sqrt(c * c + s * s);
            c /= size, s /= size, turn[0] = std::cos(step), turn[1] = std::sin(step);
        }
        // Rises over 15 ms and falls over the last 40 ms, so a blast neither starts nor stops with
        // a click.
        const double envelope = std::min({1.0, u / 0.015, (length - u) / 0.04});
        phase += whistle.hz * (1 - slide) * (1 + whistle.swing * s) / rate;
        phase -= std::floor(phase);
        slide *= settle;
        const double strength = 1 - whistle.flutter * (0.5 + 0.5 * (s * kCos1 + c * kSin1));
        const double tone = std::sin(2 * kPi * phase);
        double low = 0, band = 0;
        breath.Step(random.Between(-1, 1), low, band);
        // With tone as a sine, 2 * tone * tone - 1 is a cosine at twice the frequency, which gives
        // the second harmonic cheaply.
        out[first + i] +=
            envelope * (strength * (tone + 0.06 * (2 * tone * tone - 1)) + 0.08 * band);
        // The new cosine waits in a temporary because the sine's update still needs the old one.
        const double turned = c * turn[0] - s * turn[1];
        s = s * turn[0] + c * turn[1], c = turned;
    }
}

}  // namespace

Whistle Whistle::Drawn(Random& random) {
    // The values follow the order of the struct's fields: hz, warble, swing, flutter.
    return {random.Between(2300, 3700), random.Between(18, 35), random.Between(0.02, 0.05),
            random.Between(0.33, 0.5)};
}

void BlowWhistle(Random& random, const Whistle& whistle, const Blow& blow, double peak, double rate,
                 Channels& out) {
    // Room for the longest case, a single blast of 1 s; two short ones take at most 0.3 + 0.2 +
    // 0.3 = 0.8 s.
    std::vector<double> tone(static_cast<size_t>(1.2 * rate), 0.0);
    if (blow.sustained) {
        Blast(random, whistle, random.Between(0.6, 1), rate, 0, tone);
    } else if (blow.blasts == 2) {
        const double first = random.Between(0.15, 0.3);
        Blast(random, whistle, first, rate, 0, tone);
        const double gap = random.Between(0.1, 0.2);
        Blast(random, whistle, random.Between(0.15, 0.3), rate,
              static_cast<size_t>((first + gap) * rate), tone);
    } else {
        Blast(random, whistle, random.Between(0.2, 0.4), rate, 0, tone);
    }
    // Measured before panning and echoes, so the requested peak applies to the dry tone.
    double top = 0;
    for (double v : tone) top = std::max(top, std::fabs(v));
    // From somewhere on the pitch, and off the stands on either side a little later, duller.
    double gain[2];
    Pan(random.Between(0.3, 0.7), gain);
    const size_t echoes[2] = {static_cast<size_t>(random.Between(0.09, 0.16) * rate),
                              static_cast<size_t>(random.Between(0.22, 0.4) * rate)};
    const double loss[2] = {random.Between(0.25, 0.4), random.Between(0.12, 0.22)};
    const size_t near = random.Uniform() < 0.5 ? 0 : 1;
    const double dull = std::exp(-2 * kPi * 3500 / rate);
    const size_t frames = out[0].size(), start = static_cast<size_t>(blow.start * rate);
    double echo[2] = {0, 0};
    // The second echo is always the later one, at 0.22 s or more against at most 0.16 s, so
    // running on by its delay lets both finish.
    for (size_t i = 0; i < tone.size() + echoes[1] && start + i < frames; ++i) {
        for (size_t e = 0; e < 2; ++e) {
            const double heard =
                i >= echoes[e] && i - echoes[e] < tone.size() ? tone[i - echoes[e]] : 0;
            echo[e] = dull * echo[e] + (1 - dull) * heard;
        }
        const double direct = i < tone.size() ? tone[i] : 0;
        for (size_t c = 0; c < 2; ++c) {
            // The side drawn as near gets the earlier, stronger echo and the other side the later,
            // weaker one.
            const double off = loss[c == near ? 0 : 1] * echo[c == near ? 0 : 1];
            out[c][start + i] += peak / top * (gain[c] * direct + off);
        }
    }
}

Clapping::Clapping(double from, double to, double rate)
    : from_(from), rate_(rate), first_(static_cast<size_t>(from * rate)) {
    // The extra 30 ms holds the tail of a clap at the very end, which lasts at most 12 ms.
    const size_t size = static_cast<size_t>((to - from + 0.03) * rate);
    for (auto& side : bursts_) {
        for (std::vector<double>& hands : side) hands.assign(size, 0.0);
    }
}

void Clapping::Clap(Random& random, double at, double amplitude, size_t side) {
    // An earlier time would give a negative offset, which can't be converted to an index.
    if (at < from_) return;
    std::vector<double>& burst = bursts_[side][static_cast<size_t>(random.Uniform() * kHands)];
    const size_t start = static_cast<size_t>((at - from_) * rate_);
    const double length = random.Between(0.002, 0.006) * rate_;
    // The burst falls to about 5% over its length and to 0.25% by twice that, where the loop
    // stops.
    const double decay = std::exp(-3 / length);
    double g = amplitude;
    for (size_t k = 0; k < static_cast<size_t>(length) * 2 && start + k < burst.size(); ++k) {
        burst[start + k] += g * random.Between(-1, 1);
        g *= decay;
    }
}

void Clapping::AddTo(Random& random, double rms, Channels& out) const {
    constexpr double kHz[kHands] = {900, 1500, 2400};  // cupped hands to flat
    const size_t size = bursts_[0][0].size();
    Channels sound(2, std::vector<double>(size, 0.0));
    for (size_t c = 0; c < 2; ++c) {
        for (size_t h = 0; h < kHands; ++h) {
            Biquad shape(Biquad::Kind::kBandPass, kHz[h] * random.Between(0.9, 1.1),
                         random.Between(1.2, 1.8), rate_);
            // A quarter of the unfiltered burst is kept beside the band, so the clap's sharp onset
            // survives.
            for (size_t i = 0; i < size; ++i) {
                sound[c][i] += shape.Step(bursts_[c][h][i]) + 0.25 * bursts_[c][h][i];
            }
        }
    }
    for (std::vector<double>& side : sound) BandLimit(rate_, side);
    // Taken after all filtering, so the clap amplitudes set only the balance between claps, not
    // the final loudness.
    const double level = std::sqrt((MeanSquare(sound[0], false) + MeanSquare(sound[1], false)) / 2);
    // With no claps there is nothing to scale, and the division below would be by zero.
    if (level == 0) return;
    for (size_t c = 0; c < 2; ++c) {
        for (size_t i = 0; i < size && first_ + i < out[c].size(); ++i) {
            out[c][first_ + i] += rms / level * sound[c][i];
        }
    }
}

void Applaud(Random& random, const Span& span, double rms, double rate, Channels& out) {
    Clapping clapping(span.from, span.to, rate);
    const double most = random.Between(300, 700);  // claps a second on each side at its height
    for (size_t side = 0; side < 2; ++side) {
        for (double t = span.from; t < span.to;) {
            const double height = std::min({1.0, (t - span.from) / 0.2, (span.to - t) / 1.0});
            const double u = random.Uniform();
            const double near = random.Uniform() < 0.01 ? 2.5 : 1;
            // The fourth power keeps most claps near the quarter-strength floor: u = 0.5 gives
            // only about 0.3.
            clapping.Clap(random, t, height * near * (0.25 + 0.75 * u * u * u * u), side);
            // The mean gap is half the upper limit: at 500 claps a second and full height, 0 to 4
            // ms, averaging 2 ms. The floor of 0.05 matters at the start, where height is 0 and
            // the gap would otherwise be unbounded.
            t += random.Between(0, 2 / (most * std::max(height, 0.05)));
        }
    }
    clapping.AddTo(random, rms, out);
}

}  // namespace pairs
