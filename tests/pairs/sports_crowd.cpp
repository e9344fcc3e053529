// The crowd's bed: each side its own many voices, moving as one.
#include "sports_crowd.h"

#include <algorithm>
#include <cmath>

#include "broadcast_synth.h"
#include "material_basics.h"
#include "wander.h"

namespace pairs {
namespace {

constexpr size_t kControl = 64;  // frames the gains are found every
constexpr size_t kBands = 3;

// How far up, dB, the plan's roars have the crowd at `t` s: up over a second evenly in power's
// curve, held, and down again evenly in dB; and how far through its rise the roar is, 0 to 1,
// which brightens the crowd as the shouting takes over.
double RoarDb(const SportsPlan& plan, double t, double& through) {
    double db = 0;
    through = 0;
    for (const Roar& roar : plan.roars) {
        const double u = t - roar.start;
        if (u < 0 || t >= roar.End()) continue;
        double here = roar.db;
        if (u < 1) {
            here *= 0.5 - 0.5 * std::cos(kPi * u);
        } else if (u >= 1 + roar.hold) {
            here *= 1 - (u - 1 - roar.hold) / roar.fall;
        }
        if (here > db) db = here, through = here / roar.db;
    }
    return db;
}

// The bands of voices each side is heard in: the chest's low, the vowels' middle and the
// consonants' top, and how strong each stands against the first; and where the air over the
// stands, which takes the highs of voices so far off, begins to, Hz.
struct Bands {
    double hz[kBands], q[kBands], weight[kBands];
    double air;
};

// One side of the stands: its own noise, dulled by the air, through the bands of voices, each
// band's strength wandering as the nearer talkers' syllables do, and drawn from block to block to
// where it is aimed.
class Stand {
  public:
    Stand(const Bands& bands, double rate)
        : babble_{{0.06, 0.3, Step(rate)}, {0.05, 0.35, Step(rate)}, {0.04, 0.35, Step(rate)}} {
        for (size_t b = 0; b < kBands; ++b) filters_[b].Tune(bands.hz[b], bands.q[b], rate);
        air_.Tune(bands.air, 0.7, rate);
    }

    static double Step(double rate) { return static_cast<double>(kControl) / rate; }

    // Aims each band at `strength` times its weight and brightness over the `frames` to come.
    void Aim(Random& random, double strength, const Bands& bands, const double bright[kBands],
             size_t frames) {
        for (size_t b = 0; b < kBands; ++b) {
            const double next =
                strength * bands.weight[b] * bright[b] * std::max(0.2, 1 + babble_[b].Next(random));
            delta_[b] = (next - gain_[b]) / static_cast<double>(frames);
        }
    }

    double Next(Random& random) {
        double air = 0, unused = 0;
        air_.Step(random.Between(-1, 1), air, unused);
        double v = 0;
        for (size_t b = 0; b < kBands; ++b) {
            double low = 0, band = 0;
            filters_[b].Step(air, low, band);
            gain_[b] += delta_[b];
            v += gain_[b] * (b == 0 ? band + 0.3 * low : band);
        }
        return v;
    }

  private:
    Swept filters_[kBands];
    Wander babble_[kBands];
    Swept air_;
    double gain_[kBands] = {}, delta_[kBands] = {};
};

}  // namespace

void CrowdBed(Random& random, const SportsPlan& plan, double db, double rate, Channels& out) {
    const size_t frames = out[0].size();
    if (frames == 0) return;
    const Bands bands{
        {random.Between(280, 380), random.Between(850, 1150), random.Between(2300, 2900)},
        {0.8, 1.0, 1.2},
        {1, random.Between(0.45, 0.6), random.Between(0.18, 0.28)},
        random.Between(5000, 7000)};
    Stand stands[2] = {{bands, rate}, {bands, rate}};
    // The whole crowd's slow swell, and the flutter of a roar's shouting, both sides as one.
    Wander swell(random.Between(2.5, 5), random.Between(1.5, 2.5), Stand::Step(rate));
    Wander flutter(0.4, 1, Stand::Step(rate));
    double calmSum = 0, sum = 0;
    size_t calmFrames = 0;
    for (size_t from = 0; from < frames; from += kControl) {
        const size_t to = std::min(frames, from + kControl);
        const double t = static_cast<double>(to) / rate;
        double through = 0;
        const double roar = RoarDb(plan, t, through);
        const double lift = 4 * (plan.Excitement(t) - 0.12) / 0.88;
        const double level = swell.Next(random) + lift + roar + through * flutter.Next(random);
        // Brighter as the shouting takes over, and no louder for it than the roar's dB.
        double bright[kBands] = {1, 1 + 0.5 * through, 1 + 1.2 * through}, plain = 0, shouted = 0;
        for (size_t b = 0; b < kBands; ++b) {
            plain += bands.weight[b] * bands.weight[b];
            shouted += bands.weight[b] * bands.weight[b] * bright[b] * bright[b];
        }
        for (double& b : bright) b *= std::sqrt(plain / shouted);
        for (Stand& stand : stands) {
            stand.Aim(random, std::pow(10.0, level / 20), bands, bright, to - from);
        }
        const bool calm = roar == 0 && lift < 0.5;
        for (size_t i = from; i < to; ++i) {
            for (size_t c = 0; c < 2; ++c) {
                const double v = stands[c].Next(random);
                out[c][i] = v;
                sum += v * v;
                if (calm) calmSum += v * v;
            }
        }
        calmFrames += calm ? 2 * (to - from) : 0;
    }
    // A file that is all roar is set by the whole of it.
    const double rms = calmFrames > 0 ? std::sqrt(calmSum / static_cast<double>(calmFrames))
                                      : std::sqrt(sum / static_cast<double>(2 * frames));
    const double scale = rms > 0 ? std::pow(10.0, db / 20) / rms : 0;
    for (std::vector<double>& channel : out) {
        for (double& v : channel) v *= scale;
    }
}

}  // namespace pairs
