#include "signal/probe_signal.h"

#include <algorithm>
#include <cmath>

#include "util/numbers.h"

namespace tool {
namespace {

constexpr double kSilenceSeconds = 0.1;
// Each channel's marker: a raised-cosine pulse 1 ms wide, half of full scale, 50 ms after the
// one before.
constexpr double kMarkerSpacing = 0.05;
constexpr double kMarkerWidth = 0.001;
constexpr double kMarkerLevel = 0.5;
// The programme: noise at about -20 dBFS, tilted down towards high frequencies, under an
// envelope of syllables that rises and falls between 0.1 and 1.
constexpr double kProgrammeLevel = 0.12;
constexpr double kClip = 0.9;
// The sweep: a sine at -12 dBFS from 300 Hz to 3 kHz, a second long.
constexpr double kSweepSeconds = 1;
constexpr double kSweepLevel = 0.25;
constexpr double kSweepFromHz = 300;
constexpr double kSweepToHz = 3000;

}  // namespace

ProbeSignal::ProbeSignal(double rate, uint32_t channels, double seconds)
    : rate_(rate),
      channels_(channels),
      seconds_(seconds),
      frames_(static_cast<uint64_t>(std::llround(seconds * rate))),
      random_(channels),
      tilt_(channels, 0.0) {
    for (uint32_t c = 0; c < channels; ++c) random_[c] = 0x9E3779B9u * (c + 1);
}

double ProbeSignal::ShortestSeconds(uint32_t channels) {
    const double parts =
        kSilenceSeconds + kMarkerSpacing * channels + 1 + kSweepSeconds + kSilenceSeconds;
    return std::max(3.0, std::ceil(parts * 10) / 10);
}

double ProbeSignal::MarkerAt(uint32_t channel) const {
    return kSilenceSeconds + kMarkerSpacing * channel;
}

double ProbeSignal::ProgrammeFrom() const {
    return MarkerAt(channels_);
}

double ProbeSignal::SweepTo() const {
    return seconds_ - kSilenceSeconds;
}

double ProbeSignal::SweepFrom() const {
    return SweepTo() - kSweepSeconds;
}

double ProbeSignal::Sample(uint32_t channel, double t) {
    // Every channel's noise runs on, heard or not, so that each sample depends on its time alone.
    uint32_t& state = random_[channel];
    state = state * 1664525u + 1013904223u;
    const double white = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    tilt_[channel] = 0.9 * tilt_[channel] + white;
    if (t >= MarkerAt(channel) && t < MarkerAt(channel) + kMarkerWidth) {
        const double x = (t - MarkerAt(channel)) / kMarkerWidth;
        return kMarkerLevel * (0.5 - 0.5 * std::cos(2 * kPi * x));
    }
    if (t >= ProgrammeFrom() && t < SweepFrom()) {
        // Two slow sines of unrelated periods, offset per channel, shape the syllables.
        const double phase = 1.7 * channel;
        const double envelope =
            0.55 + 0.45 * std::sin(2 * kPi * 3.7 * t + phase) * std::sin(2 * kPi * 0.53 * t);
        const double x = kProgrammeLevel * envelope * (0.6 * white + 0.25 * tilt_[channel]);
        return std::clamp(x, -kClip, kClip);
    }
    if (t >= SweepFrom() && t < SweepTo()) {
        // Fades of 10 ms at each end.
        const double into = t - SweepFrom();
        const double fade = std::min({1.0, into / 0.01, (SweepTo() - t) / 0.01});
        return kSweepLevel * fade * std::sin(sweepPhase_ + 0.5 * kPi * channel);
    }
    return 0;
}

void ProbeSignal::Next(size_t count, std::vector<int16_t>& interleaved) {
    interleaved.assign(count * channels_, 0);
    const double ratio = kSweepToHz / kSweepFromHz;
    for (size_t i = 0; i < count; ++i, ++next_) {
        if (next_ >= frames_) continue;
        const double t = static_cast<double>(next_) / rate_;
        for (uint32_t c = 0; c < channels_; ++c) {
            const double x = Sample(c, t);
            interleaved[i * channels_ + c] =
                static_cast<int16_t>(std::clamp(std::lround(x * 32767), -32768L, 32767L));
        }
        if (t >= SweepFrom()) {
            // Exponential in frequency: as many cycles per octave at the top as at the bottom.
            const double hz =
                kSweepFromHz * std::pow(ratio, std::min(1.0, (t - SweepFrom()) / kSweepSeconds));
            sweepPhase_ = std::fmod(sweepPhase_ + 2 * kPi * hz / rate_, 2 * kPi);
        }
    }
}

}  // namespace tool
