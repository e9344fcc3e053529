/*
 * Synthesises the two sounds of a guidance prompt, a gong and a spoken phrase, each as a mono
 * buffer with its own time zero. The gong lasts kGongLead, by which the plan also sets the voice
 * after it, so the two meet end to end. Speech is written clause by clause into one set of
 * gestures, which is then smoothed and voiced in a single pass.
 */
#include "navigation_prompt.h"

#include <algorithm>
#include <cmath>

#include "broadcast_voice.h"
#include "material_basics.h"
#include "navigation_plan.h"

namespace pairs {

std::vector<double> Gong(Random& random, double rate) {
    constexpr double kSteps[] = {0.8, 0.75, 1.25, 1.2};  // down or up a third or a fourth
    const double first = random.Between(700, 1050);
    const double second = first * kSteps[static_cast<size_t>(random.Uniform() * 4)];
    const double apart = random.Between(0.18, 0.26), decay = random.Between(0.22, 0.35);
    std::vector<double> gong(static_cast<size_t>(kGongLead * rate), 0.0);
    for (size_t i = 0; i < gong.size(); ++i) {
        const double u = static_cast<double>(i) / rate;
        for (const double start : {0.0, apart}) {
            const double hz = start == 0 ? first : second, v = u - start;
            if (v < 0) continue;
            // A 2 ms rise keeps each tone from starting with a click. The octave takes `ring`
            // twice, so it dies away in half the time.
            const double ring = std::exp(-v / decay) * std::min(1.0, v / 0.002);
            gong[i] += 0.75 * ring *
                       (std::sin(2 * kPi * hz * v) + 0.2 * std::sin(4 * kPi * hz * v) * ring);
        }
    }
    // Faded out over its last 50 ms, where the voice takes over.
    const size_t fall = static_cast<size_t>(0.05 * rate);
    for (size_t i = 0; i < fall; ++i) {
        gong[gong.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fall);
    }
    double peak = 0;
    for (double v : gong) peak = std::max(peak, std::fabs(v));
    for (double& v : gong) v /= peak;
    return gong;
}

std::vector<double> SpeakPrompt(Random& random, const Talker& talker, double length, double rate,
                                double& end) {
    const size_t frames = static_cast<size_t>((length + 0.8) * rate);
    Gestures g(talker, frames, rate);
    // A clause at a time, as "in three hundred metres", "turn left", each its own fall of pitch.
    double t = 0.02;
    end = t;
    // A clause gets more than 0.25 s: with `length` 1, one starting at 0.02 is capped at 0.98 s.
    // The next starts from the end Say returns, which need not be t + clause.
    while (t < length - 0.25) {
        const double clause = std::min(random.Between(0.5, 1.6), length - t);
        end = Say(random, talker, t, clause, random.Between(0.85, 1), rate, g);
        t = end + random.Between(0.08, 0.2);
    }
    Smooth(20, g.f0);
    Smooth(3, g.voicing);
    Smooth(3, g.breath);
    for (std::vector<double>* x : {&g.f1, &g.f2, &g.f3, &g.b1}) Smooth(15, *x);
    end += 0.05;  // the tract's ring
    return Voice(random, talker, g, frames, rate);
}

}  // namespace pairs
