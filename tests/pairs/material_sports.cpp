// A live match as a car's radio plays it: the commentary in the middle over the crowd's
// microphones, wide, and the broadcast's chain over both.
#include <algorithm>
#include <cmath>

#include "broadcast_music.h"
#include "broadcast_voice.h"
#include "dynamics.h"
#include "material_kinds.h"
#include "sports_commentary.h"
#include "sports_crowd.h"
#include "sports_plan.h"
#include "sports_sounds.h"

namespace pairs {
namespace {

double Db(double db) {
    return std::pow(10.0, db / 20);
}

// The RMS of `out`, both sides together.
double Rms(const Channels& out) {
    double sum = 0;
    for (const std::vector<double>& channel : out) {
        for (double v : channel) sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(2 * out[0].size()));
}

void Scale(double gain, Channels& out) {
    for (std::vector<double>& channel : out) {
        for (double& v : channel) v *= gain;
    }
}

// A sting over `span`: a jingle's few seconds of music into the replay, at an RMS of `rms`, cut in
// and faded out over its last 0.15 s, as the crowd goes on under it.
void Sting(Random& random, const Span& span, double rms, double rate, Channels& out) {
    Channels jingle = Jingle(random, span.to - span.from, rate);
    double sum = 0;
    for (std::vector<double>& channel : jingle) {
        BandLimit(rate, channel);
        for (double v : channel) sum += v * v;
    }
    const size_t count = jingle[0].size(), first = static_cast<size_t>(span.from * rate);
    if (sum == 0 || count == 0) return;
    const double gain = rms / std::sqrt(sum / static_cast<double>(2 * count));
    const double fade = 0.15 * rate, in = 0.002 * rate;
    for (size_t c = 0; c < 2; ++c) {
        for (size_t i = 0; i < count && first + i < out[c].size(); ++i) {
            const double at = static_cast<double>(i), left = static_cast<double>(count - i);
            out[c][first + i] += gain * std::min({1.0, at / in, left / fade}) * jingle[c][i];
        }
    }
}

}  // namespace

// The whole at -17.5 to -14.5 dBFS: the commentary where it speaks a dB over that, the crowd's
// bed 8-12 dB under it where nothing happens, its chants 3-7 dB over the bed and its applause
// 2-6; the whistle's peak 5-10 dB over the whole and the stings about as loud as the whole. Then
// the chain: brought to its level and limited 0.5-1 dB under full scale.
void Sports(Random& random, double rate, Channels& out) {
    const size_t frames = out[0].size();
    if (frames == 0) return;
    const SportsPlan plan = PlanMatch(random, static_cast<double>(frames) / rate);
    const double level = -random.Between(14.5, 17.5), ceiling = Db(-random.Between(0.5, 1));
    const double bed = level - random.Between(8, 12);
    CrowdBed(random, plan, bed, rate, out);
    for (const Span& chant : plan.chants) {
        Chant(random, chant, Db(bed + random.Between(3, 7)), rate, out);
    }
    for (const Span& applause : plan.applause) {
        Applaud(random, applause, Db(bed + random.Between(2, 6)), rate, out);
    }
    const Whistle whistle = Whistle::Drawn(random);
    for (const Blow& blow : plan.whistles) {
        BlowWhistle(random, whistle, blow, Db(level + random.Between(5, 10)), rate, out);
    }
    for (const Span& sting : plan.stings) {
        Sting(random, sting, Db(level + random.Between(-1.5, 1)), rate, out);
    }
    Commentate(random, plan, Db(level + 1) / 0.1, rate, out);
    // Limited half a dB further under, so that what the limiter takes off the shouts and the
    // roars, which takes a little off the whole, may be given back without passing the ceiling.
    const double rms = Rms(out);
    if (rms == 0) return;
    Scale(Db(level) / rms, out);
    Limit(ceiling / Db(0.5), 0.05, rate, out);
    Scale(std::min(Db(level) / Rms(out), Db(0.5)), out);
}

}  // namespace pairs
