#include "dance_mix.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "broadcast_synth.h"
#include "material_basics.h"

namespace pairs {
namespace {

constexpr size_t kControl = 64;  // frames the filters' cutoffs hold for

// The side-chain's gain a frame at a time through a beat: down within a few ms of the kick, held
// a moment and let back up over most of the beat.
std::vector<double> Pump(Random& random, size_t beat, double rate) {
    const double depth = random.Between(0.55, 0.75), release = random.Between(0.1, 0.16);
    std::vector<double> pump(beat);
    for (size_t i = 0; i < beat; ++i) {
        const double u = static_cast<double>(i) / rate;
        pump[i] =
            1 - depth * std::min(1.0, u / 0.003) * std::exp(-std::max(0.0, u - 0.01) / release);
    }
    return pump;
}

// The pad's low-pass: a slow sweep over 16 or 32 bars between a dark and a bright cutoff, opening
// beyond the bright one through a breakdown.
struct PadSweep {
    double dark, bright, bars;

    double Hz(const BarRole& role, double bar) const {
        double open = 0.5 - 0.5 * std::cos(2 * kPi * bar / bars);
        if (role.breakdown) {
            const double through = (static_cast<double>(role.at) + bar - std::floor(bar)) / role.of;
            open += (1.3 - open) * through;
        }
        return dark * std::pow(bright / dark, open);
    }
};

// Noise through a band-pass whose centre sweeps up from 300 Hz to 10 kHz over the last bars of a
// breakdown, growing louder as it goes, each side its own noise.
class Riser {
  public:
    Riser(Random& random, size_t bars) : bars_(bars), level_(random.Between(0.1, 0.16)) {}

    // How far through its sweep the riser is in `bar`, the track's bar as a fraction, or -1.
    double Through(const BarRole& role, double bar) const {
        const size_t from = role.of > bars_ ? role.of - bars_ : 0;
        if (!role.breakdown || role.at < from) return -1;
        return (static_cast<double>(role.at - from) + bar - std::floor(bar)) /
               static_cast<double>(role.of - from);
    }
    void Tune(double through, double rate) {
        const double hz = 300 * std::pow(10000 / 300.0, through);
        for (Swept& band : bands_) band.Tune(hz, 2, rate);
    }
    void Add(Random& random, double through, double* out) {
        const double gain = level_ * through * through;
        for (size_t c = 0; c < 2; ++c) {
            double low = 0, band = 0;
            bands_[c].Step(random.Between(-1, 1), low, band);
            out[c] += gain * band;
        }
    }

  private:
    size_t bars_;
    double level_;
    Swept bands_[2];
};

// How loud each part is in a bar: the pad swells through a breakdown, where the bass stops and
// the arpeggio comes forward.
struct Levels {
    double pad, bass, arp;
};

Levels LevelsIn(const BarRole& role, double bar) {
    if (!role.breakdown) return {5, 0.2, 3};
    const double through = (static_cast<double>(role.at) + bar - std::floor(bar)) / role.of;
    return {2 + 3 * through, 0, 2.5};
}

// Plays bar after bar of the loops, each bar's role and its place in the loop known at its start,
// so that no frame need find them again.
class Player {
  public:
    Player(Random& random, const DancePlan& plan, const std::vector<DanceLoop>& loops, double rate)
        : plan_(plan),
          loops_(loops),
          rate_(rate),
          pump_(Pump(random, plan.beat, rate)),
          sweep_{random.Between(500, 900), std::min(random.Between(2500, 5000), 0.3 * rate),
                 random.Uniform() < 0.5 ? 16.0 : 32.0},
          riser_(random, random.Uniform() < 0.5 ? 2 : 4),
          follow_(1 - std::exp(-1 / (0.01 * rate))),  // the levels move within 10 ms
          now_(LevelsIn(plan.Role(plan.offset / plan.Bar()), 0)) {}

    // Adds the frames of bar `b` that fall in `out`.
    void Play(Random& random, size_t b, Channels& out) {
        const size_t bar = plan_.Bar(), loopFrames = plan_.Loop();
        const size_t start = std::max(b * bar, plan_.offset);
        const size_t end = std::min((b + 1) * bar, plan_.offset + out[0].size());
        const BarRole& role = plan_.Role(b);
        const size_t n = start / loopFrames;
        const DanceLoop& loop = loops_[n % loops_.size()];
        const DanceLoop* before = n > 0 ? &loops_[(n - 1) % loops_.size()] : nullptr;
        const size_t tail = loop.bass.size() - loopFrames;
        size_t p = start % loopFrames, beat = start % plan_.beat;
        Levels target = now_;
        double riser = -1;
        for (size_t j = start; j < end; ++j, ++p) {
            const size_t i = j - plan_.offset;
            if (i % kControl == 0 || j == start) {
                const double at = static_cast<double>(j) / static_cast<double>(bar);
                const double hz = sweep_.Hz(role, at);
                for (Swept& side : pad_) side.Tune(hz, 0.9, rate_);
                target = LevelsIn(role, at);
                riser = riser_.Through(role, at);
                if (riser >= 0) riser_.Tune(riser, rate_);
            }
            now_.pad += follow_ * (target.pad - now_.pad);
            now_.bass += follow_ * (target.bass - now_.bass);
            now_.arp += follow_ * (target.arp - now_.arp);
            const double duck = role.breakdown ? 1 : pump_[beat];
            if (++beat == plan_.beat) beat = 0;
            const bool overlaps = before != nullptr && p < tail;
            const double bass = loop.bass[p] + (overlaps ? before->bass[p + loopFrames] : 0);
            double mixed[2];
            for (size_t c = 0; c < 2; ++c) {
                double low = 0, band = 0;
                pad_[c].Step(loop.pad[c][p] + (overlaps ? before->pad[c][p + loopFrames] : 0), low,
                             band);
                const double arp = loop.arp[c][p] + (overlaps ? before->arp[c][p + loopFrames] : 0);
                mixed[c] = duck * (now_.pad * low + now_.bass * bass) +
                           (0.5 + 0.5 * duck) * now_.arp * arp;
            }
            if (riser >= 0) riser_.Add(random, riser, mixed);
            out[0][i] += mixed[0], out[1][i] += mixed[1];
        }
    }

  private:
    const DancePlan& plan_;
    const std::vector<DanceLoop>& loops_;
    double rate_;
    std::vector<double> pump_;
    PadSweep sweep_;
    Riser riser_;
    double follow_;
    Levels now_;
    Swept pad_[2];
};

}  // namespace

void PlayLoops(Random& random, const DancePlan& plan, const std::vector<DanceLoop>& loops,
               double rate, Channels& out) {
    Player player(random, plan, loops, rate);
    const size_t first = plan.offset / plan.Bar();
    const size_t last = (plan.offset + out[0].size() + plan.Bar() - 1) / plan.Bar();
    for (size_t b = first; b < last; ++b) player.Play(random, b, out);
}

}  // namespace pairs
