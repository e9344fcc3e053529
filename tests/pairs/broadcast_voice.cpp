#include "broadcast_voice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "biquad.h"
#include "dynamics.h"
#include "material_basics.h"
#include "oscillators.h"

namespace pairs {
namespace {

constexpr size_t kBlock = 64;  // frames the voice's controls hold for
constexpr unsigned kPulseBits = 10;
constexpr double kCycle = 4294967296.0;  // a period of the phase

// A resonance of unit gain at 0 Hz, as Klatt's synthesiser has its formants.
class Formant {
  public:
    void Tune(double hz, double width, double rate) {
        if (width != width_) width_ = width, r_ = std::exp(-kPi * width / rate);
        c_ = -r_ * r_;
        b_ = 2 * r_ * std::cos(2 * kPi * hz / rate);
        a_ = 1 - b_ - c_;
    }
    double Step(double x) {
        const double y = a_ * x + (b_ * y1_ + c_ * y2_);
        y2_ = y1_, y1_ = y;
        return y;
    }

  private:
    double a_ = 1, b_ = 0, c_ = 0, y1_ = 0, y2_ = 0;
    double width_ = -1, r_ = 0;  // the last width, and the radius of the poles it gives
};

// The glottis: a period of the derivative of the glottal flow by Rosenberg's shape read round,
// without its step where the folds shut, which is added band-limited as it is read; each period a
// little off the last in length and strength, as a real one is.
class Glottis {
  public:
    explicit Glottis(const Talker& talker)
        : pulse_((size_t{1} << kPulseBits) + 1, 0.0),
          shut_(static_cast<uint32_t>((talker.open + talker.closing) * kCycle)) {
        const double size = static_cast<double>(size_t{1} << kPulseBits);
        for (size_t i = 0; i < pulse_.size(); ++i) {
            const double phase = static_cast<double>(i % (size_t{1} << kPulseBits)) / size;
            if (phase < talker.open) {
                pulse_[i] = talker.closing / talker.open * std::sin(kPi * phase / talker.open);
            } else if (phase < talker.open + talker.closing) {
                pulse_[i] = -std::sin(kPi * (phase - talker.open) / (2 * talker.closing));
            }
        }
    }

    // A period's worth of `hz` a frame, as a step of the phase, for the stretch to come.
    void Pitch(double hz, double rate) {
        pitch_ = hz / rate * kCycle;
        step_ = static_cast<uint32_t>(pitch_ * jitter_ * (1 + 0.06 * wander_));
    }

    bool Open() const { return phase_ < shut_; }

    double Next(Random& random) {
        const uint32_t before = phase_;
        phase_ += step_;
        if (phase_ < before) {  // a new period
            jitter_ = 1 + 0.005 * random.Normal();
            shimmer_ = 1 + 0.04 * random.Normal();
            wander_ = 0.95 * wander_ + 0.05 * random.Normal();
            step_ = static_cast<uint32_t>(pitch_ * jitter_ * (1 + 0.06 * wander_));
        }
        constexpr uint32_t kMask = (1u << (32 - kPulseBits)) - 1;
        const uint32_t at = phase_ >> (32 - kPulseBits);
        const double fraction =
            static_cast<double>(static_cast<int32_t>(phase_ & kMask)) / (kMask + 1.0);
        double v = pulse_[at] + fraction * (pulse_[at + 1] - pulse_[at]);
        const uint32_t since = phase_ - shut_;
        if (since < step_ || since > 0u - step_) {
            v += 0.5 * PolyBlep(static_cast<double>(since) / kCycle, step_ / kCycle);
        }
        return shimmer_ * v;
    }

  private:
    std::vector<double> pulse_;
    uint32_t shut_, phase_ = 0, step_ = 0;
    double pitch_ = 0, jitter_ = 1, shimmer_ = 1, wander_ = 0;
};

}  // namespace

std::vector<double> Voice(Random& random, const Talker& talker, const Gestures& g, size_t frames,
                          double rate) {
    Glottis glottis(talker);
    const double top = 0.45 * rate;
    Formant tract[4];
    tract[3].Tune(std::min(3500 * talker.formants, top), 250, rate);
    Biquad highs(Biquad::Kind::kBandPass, std::min(5000.0, 0.4 * rate), 0.5, rate);
    std::vector<double> out(frames, 0.0);
    double sum = 0;
    size_t voiced = 0, quiet = 0;
    for (size_t from = 0; from < frames; from += kBlock) {
        const size_t n = std::min(kBlock, frames - from);
        const double s = static_cast<double>(from) / rate, e = s + static_cast<double>(n) / rate;
        double voicing = Gestures::At(g.voicing, s), breath = Gestures::At(g.breath, s);
        const double voicingEnd = Gestures::At(g.voicing, e), breathEnd = Gestures::At(g.breath, e);
        quiet = std::max({voicing, breath, voicingEnd, breathEnd}) > 0 ? 0 : quiet + n;
        if (quiet > 0.02 * rate) continue;
        tract[0].Tune(std::min(Gestures::At(g.f1, s), top), Gestures::At(g.b1, s), rate);
        tract[1].Tune(std::min(Gestures::At(g.f2, s), top), 90, rate);
        tract[2].Tune(std::min(Gestures::At(g.f3, s), top), 150, rate);
        glottis.Pitch(Gestures::At(g.f0, s), rate);
        const double dVoicing = (voicingEnd - voicing) / static_cast<double>(n);
        const double dBreath = (breathEnd - breath) / static_cast<double>(n);
        for (size_t i = from; i < from + n; ++i, voicing += dVoicing, breath += dBreath) {
            const double v = glottis.Next(random);
            const double airflow =
                breath + voicing * talker.breathiness * (glottis.Open() ? 1 : 0.3);
            const double pulse = voicing * v;
            double x = pulse + 1.7 * airflow * random.Between(-1, 1);
            for (Formant& formant : tract) x = formant.Step(x);
            out[i] = x + 0.1 * highs.Step(pulse);
            if (voicing >= 0.3) sum += out[i] * out[i], ++voiced;
        }
    }
    // At an RMS of 0.1 where it speaks, the hiss at its level against that.
    const double vowels = voiced == 0 ? 0 : std::sqrt(sum / static_cast<double>(voiced));
    const double gain = vowels > 0 ? 0.1 / vowels : 0;
    for (size_t i = 0; i < frames; ++i) out[i] = gain * out[i] + 0.1 * g.hiss[i];
    return out;
}

std::vector<double> Talk(Random& random, const Talker& talker, double start, double seconds,
                         double rate) {
    const size_t frames = static_cast<size_t>(seconds * rate);
    Gestures g(talker, frames, rate);
    double last = -1;
    for (double t = start; t < seconds - 0.8;) {
        // A breath in before a phrase that follows a pause.
        if (t - last > 0.3 && random.Uniform() < 0.6) {
            const double to = t - random.Between(0.03, 0.08);
            const double from = std::max({to - random.Between(0.12, 0.3), last + 0.03, 0.0});
            if (to - from > 0.08) {
                Hiss(random, from, to - from, random.Between(900, 1600), 0.7,
                     random.Between(0.03, 0.06), 0.4 * (to - from), 0.3 * (to - from), rate,
                     g.hiss);
            }
        }
        const double length = std::min(random.Between(1.2, 3.5), seconds - 0.4 - t);
        last = Say(random, talker, t, length, random.Between(0.8, 1), rate, g);
        t = last + random.Between(0.15, 0.45);
    }
    Smooth(20, g.f0);
    Smooth(3, g.voicing);
    Smooth(3, g.breath);
    for (std::vector<double>* x : {&g.f1, &g.f2, &g.f3, &g.b1}) Smooth(15, *x);
    return Voice(random, talker, g, frames, rate);
}

void BandLimit(double rate, std::vector<double>& x) {
    Butterworth4(Biquad::Kind::kLowPass, std::min(15000.0, 0.4 * rate), rate, x);
}

void OnAir(Random& random, double rate, std::vector<double>& voice) {
    // The booth's quiet, 55-62 dB under the voice, which the compressor brings up between
    // words, and the microphone's low cut.
    const double quiet = 0.1 * std::pow(10.0, -random.Between(55, 62) / 20);
    Biquad cut(Biquad::Kind::kHighPass, random.Between(60, 80), 0.7, rate);
    double low = 0, hiss = 0;
    for (double& x : voice) {
        const double white = random.Between(-1, 1);
        low = 0.98 * low + 0.02 * white;
        hiss = 0.5 * hiss + 0.5 * white;
        x = cut.Step(x + quiet * (6 * low + 0.8 * hiss));
    }
    Channels mono = {std::move(voice)};
    Compressor{random.Between(-30, -26), random.Between(5, 8), random.Between(0.001, 0.003),
               random.Between(0.08, 0.15), 0}
        .Run(rate, mono);
    BandLimit(rate, mono[0]);
    voice = std::move(mono[0]);
}

}  // namespace pairs
