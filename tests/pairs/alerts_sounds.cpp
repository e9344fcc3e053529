#include "alerts_sounds.h"

#include <algorithm>
#include <cmath>

#include "material_basics.h"

namespace pairs {
namespace {

// Adds to `x` from frame `first` a sine of `hz` from phase 0, rising over `attack` s and dying
// away with time constant `decay`, by a turning phasor.
void AddRing(double hz, double amplitude, double attack, double decay, size_t first, double rate,
             std::vector<double>& x) {
    if (hz >= 0.45 * rate) return;
    const double c = std::cos(2 * kPi * hz / rate), s = std::sin(2 * kPi * hz / rate);
    const double fall = std::exp(-1 / (decay * rate));
    const double rise = attack * rate;
    double re = 1, im = 0;
    for (size_t i = 0; first + i < x.size(); ++i) {
        x[first + i] += amplitude * im * std::min(1.0, static_cast<double>(i) / rise);
        const double next = re * c - im * s;
        im = re * s + im * c;
        re = next;
        amplitude *= fall;
    }
}

// `x` faded out over its last `fall` s, so that a sample cut where its tail is still heard ends
// without a click, and scaled so that its peak is 1.
std::vector<double> Finished(std::vector<double> x, double fall, double rate) {
    const double n = static_cast<double>(x.size());
    double peak = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] *= std::min(1.0, (n - static_cast<double>(i)) / (fall * rate));
        peak = std::max(peak, std::fabs(x[i]));
    }
    if (peak > 0) {
        for (double& v : x) v /= peak;
    }
    return x;
}

// A struck tone: the fundamental and a few partials above it, the higher dying sooner.
void Strike(double hz, double attack, double decay, size_t first, double rate,
            std::vector<double>& x) {
    constexpr double kPartials[][3] = {// ratio, amplitude, share of the decay
                                       {1, 1, 1},
                                       {2, 0.35, 0.5},
                                       {3, 0.12, 0.33},
                                       {5.4, 0.04, 0.15}};
    for (const auto& partial : kPartials) {
        AddRing(partial[0] * hz, partial[1], attack, partial[2] * decay, first, rate, x);
    }
}

}  // namespace

std::vector<double> RelayClick(Random& random, double body, double rate) {
    std::vector<double> x(static_cast<size_t>(0.025 * rate), 0.0);
    // The snap: white noise's steps from sample to sample, which leave its lows out, gone in a ms
    // or two.
    double last = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double white = random.Between(-1, 1);
        x[i] = 0.6 * (white - last) * std::exp(-static_cast<double>(i) / rate / 0.0012);
        last = white;
    }
    AddRing(body, 0.5, 0.0002, 0.003, 0, rate, x);
    AddRing(body * random.Between(2.3, 2.9), 0.25, 0.0002, 0.0015, 0, rate, x);
    // The case's thump, lower and a little longer.
    AddRing(random.Between(250, 400), 0.2, 0.0005, 0.004, 0, rate, x);
    return Finished(std::move(x), 0.005, rate);
}

std::vector<double> Chime(double hz, double decay, double rate) {
    std::vector<double> x(static_cast<size_t>(6 * decay * rate), 0.0);  // 52 dB down
    Strike(hz, 0.005, decay, 0, rate, x);
    return Finished(std::move(x), 0.05, rate);
}

std::vector<double> Gong(double high, double low, double apart, double decay, double rate) {
    const size_t second = static_cast<size_t>(apart * rate);
    std::vector<double> x(second + static_cast<size_t>(6 * decay * rate), 0.0);
    Strike(high, 0.0015, decay, 0, rate, x);
    Strike(low, 0.0015, decay, second, rate, x);
    return Finished(std::move(x), 0.1, rate);
}

std::vector<double> Beep(double hz, double seconds, double rate) {
    std::vector<double> x(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double cycles = hz * t;
        cycles -= std::floor(cycles);
        x[i] = std::sin(2 * kPi * cycles) * Envelope(t, seconds, 0.004, 0.004);
    }
    return x;
}

void AddHum(Random& random, double level, double rate, Channels& out) {
    const size_t frames = out[0].size();
    if (frames == 0) return;
    // A four-cylinder fires twice a turn of its crank.
    const double firing = 2 * random.Between(700, 900) / 60;
    const double wander = random.Between(0.1, 0.3), depth = random.Between(0.003, 0.01);
    const double second = random.Between(0.3, 0.6), third = random.Between(0.1, 0.3);
    const double side = random.Between(0.8, 1.25);
    const double at = random.Uniform();
    Channels hum(2, std::vector<double>(frames, 0.0));
    double phase = random.Uniform();
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += firing * (1 + depth * std::sin(2 * kPi * (wander * t + at))) / rate;
        phase -= std::floor(phase);
        const double s = std::sin(2 * kPi * phase), c = std::cos(2 * kPi * phase);
        // sin 2x and sin 3x from sin x and cos x.
        const double engine = s + second * 2 * s * c + third * (3 * s - 4 * s * s * s);
        hum[0][i] = engine;
        hum[1][i] = side * engine;
    }
    const double engineLevel = std::sqrt(MeanSquare(hum[0], false));
    const double pole = std::exp(-2 * kPi * random.Between(60, 120) / rate);
    const double noiseLevel = random.Between(0.4, 0.7) * engineLevel;
    for (std::vector<double>& channel : hum) {
        std::vector<double> noise(frames);
        double low = 0;
        for (double& v : noise) {
            const double white = random.Between(-1, 1);
            low = pole * low + (1 - pole) * white;
            v = low + 0.02 * white;
        }
        const double made = std::sqrt(MeanSquare(noise, false));
        const double gain = made > 0 ? noiseLevel / made : 0;
        for (size_t i = 0; i < frames; ++i) channel[i] += gain * noise[i];
    }
    const double whole = std::sqrt(0.5 * (MeanSquare(hum[0], false) + MeanSquare(hum[1], false)));
    if (whole == 0) return;
    for (size_t c = 0; c < 2; ++c) {
        for (size_t i = 0; i < frames; ++i) out[c][i] += level / whole * hum[c][i];
    }
}

}  // namespace pairs
