// What a head unit plays while it guides: its music, ducked under each prompt, and the prompts,
// each after its gong, from the front left louder than the right; and now and then a call, when
// the music stops for a prompt in digital silence.
#include <algorithm>
#include <cmath>

#include "articulation.h"
#include "material_kinds.h"
#include "navigation_band.h"
#include "navigation_plan.h"
#include "navigation_prompt.h"

namespace pairs {
namespace {

// Scales `out` so that its RMS, both sides together, is `db` dBFS.
void LevelTo(double db, Channels& out) {
    double sum = 0;
    for (const std::vector<double>& channel : out) {
        for (double v : channel) sum += v * v;
    }
    if (sum == 0) return;
    const double gain =
        std::pow(10.0, db / 20) / std::sqrt(sum / static_cast<double>(2 * out[0].size()));
    for (std::vector<double>& channel : out) {
        for (double& v : channel) v *= gain;
    }
}

size_t FrameAt(double seconds, double rate, size_t frames) {
    return std::min(frames, static_cast<size_t>(std::max(0.0, seconds) * rate));
}

// Multiplies frames [from, to) s of `out` by a gain that starts at `gain` and moves by `step` a
// frame, and returns where it ended.
double Ramp(double from, double to, double gain, double step, double rate, Channels& out) {
    const size_t frames = out[0].size();
    for (size_t i = FrameAt(from, rate, frames); i < FrameAt(to, rate, frames); ++i) {
        out[0][i] *= gain, out[1][i] *= gain;
        gain *= step;
    }
    return gain;
}

// How the music ducks under a prompt: down by `db` over `attack` s from the gong, held there
// while the voice speaks and let back up over `release` s after, evenly in dB.
struct Duck {
    double db, attack, release;

    void Under(double gong, double end, double rate, Channels& out) const {
        const double floor = std::pow(10.0, -db / 20);
        const double down = std::pow(floor, 1 / (attack * rate));
        Ramp(gong, gong + attack, 1, down, rate, out);
        Ramp(gong + attack, end, floor, 1, rate, out);
        Ramp(end, end + release, floor, std::pow(1 / floor, 1 / (release * rate)), rate, out);
    }
};

// The music gone over [stop, resume) s: faded out over the 10 ms before, and back over 0.3 s.
void Stop(double stop, double resume, double rate, Channels& out) {
    const size_t frames = out[0].size();
    const size_t first = FrameAt(stop - 0.01, rate, frames), last = FrameAt(stop, rate, frames);
    for (size_t i = first; i < last; ++i) {
        const double gain = static_cast<double>(last - i) / static_cast<double>(last - first);
        out[0][i] *= gain, out[1][i] *= gain;
    }
    for (size_t i = last; i < FrameAt(resume, rate, frames); ++i) out[0][i] = out[1][i] = 0;
    const size_t back = FrameAt(resume, rate, frames), to = FrameAt(resume + 0.3, rate, frames);
    for (size_t i = back; i < to; ++i) {
        const double gain = static_cast<double>(i - back) / (0.3 * rate);
        out[0][i] *= gain, out[1][i] *= gain;
    }
}

// Adds `sound` from `start` s, at `left` and `right`.
void Add(const std::vector<double>& sound, double start, double left, double right, double rate,
         Channels& out) {
    const size_t frames = out[0].size(), first = FrameAt(start, rate, frames);
    for (size_t i = 0; i < sound.size() && first + i < frames; ++i) {
        out[0][first + i] += left * sound[i];
        out[1][first + i] += right * sound[i];
    }
}

}  // namespace

// The music at -21 to -19 dBFS RMS, ducking 10-20 dB within 100-300 ms under each prompt and
// back within 0.8-1.2 s; the voice at -18 to -14 dBFS RMS on the left where it speaks, lower where
// its peak would pass -4 dBFS, and 2-5 dB under that on the right, the gong at its peak of -12 to
// -8 dBFS on the left. The voice is a woman's more often than a man's, as most units' are.
void Navigation(Random& random, double rate, Channels& out) {
    const size_t frames = out[0].size();
    if (frames == 0) return;
    const double seconds = static_cast<double>(frames) / rate;
    PlayBand(random, rate, out);
    LevelTo(-random.Between(19, 21), out);
    const Talker talker = random.Uniform() < 0.7
                              ? Talker{random.Between(185, 215), random.Between(1.12, 1.18), 0.46,
                                       0.22, random.Between(0.03, 0.05)}
                              : Talker{random.Between(100, 120), random.Between(0.96, 1.02), 0.42,
                                       0.16, random.Between(0.02, 0.04)};
    const std::vector<double> gong = Gong(random, rate);
    const Duck duck{random.Between(10, 20), random.Between(0.1, 0.3), random.Between(0.8, 1.2)};
    const double voice = std::pow(10.0, -random.Between(14, 18) / 20) / 0.1;
    const double right = std::pow(10.0, -random.Between(2, 5) / 20);
    const double chime = std::pow(10.0, -random.Between(8, 12) / 20);
    for (const Prompt& prompt : PlanGuidance(random, seconds)) {
        double end = 0;
        const std::vector<double> speech = SpeakPrompt(random, talker, prompt.length, rate, end);
        if (prompt.inCall) {
            Stop(prompt.stop, prompt.speech + end + prompt.after, rate, out);
        } else {
            duck.Under(prompt.gong, prompt.speech + end, rate, out);
        }
        // A unit's prompts are made to peak no higher than -4 dBFS or so, whatever their level.
        double peak = 0;
        for (double v : speech) peak = std::max(peak, std::fabs(v));
        const double level = std::min(voice, 0.63 / std::max(peak, 1e-9));
        Add(gong, prompt.gong, chime, right * chime, rate, out);
        Add(speech, prompt.speech, level, right * level, rate, out);
    }
}

}  // namespace pairs
