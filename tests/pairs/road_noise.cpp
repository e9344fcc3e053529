#include "road_noise.h"

#include <algorithm>
#include <cmath>

#include "biquad.h"
#include "material_basics.h"
#include "wander.h"

namespace pairs {
namespace {

// A noise made a step every `kEvery` frames and drawn straight between its steps, which costs
// little and leaves what lies well under the steps' rate as it was.
template <size_t kEvery>
class Stepped {
  public:
    // The noise for frame `i` of a run of frames one after another, `step` making the next step.
    template <typename Step>
    double At(size_t i, Step step) {
        const size_t into = i % kEvery;
        if (into == 0) last_ = next_, next_ = step();
        return last_ + static_cast<double>(into) / kEvery * (next_ - last_);
    }

  private:
    double last_ = 0, next_ = 0;
};

constexpr size_t kTyreSteps = 8, kWindSteps = 2;

// The three noises of one side, each shaped from white noise of its own and brought to an RMS of
// 1: the tyres' rumble and their cavity's ring, the wind's rush, and the fan's hush with a little
// hiss over it.
class Shapes {
  public:
    Shapes(Random& random, double rate)
        : rumble_(Biquad::Kind::kLowPass, random.Between(120, 250), 0.7, rate / kTyreSteps),
          ring_(Biquad::Kind::kBandPass, random.Between(190, 240), 4, rate / kTyreSteps),
          rushLow_(Biquad::Kind::kHighPass, random.Between(300, 600), 0.7, rate / kWindSteps),
          rushHigh_(Biquad::Kind::kLowPass, random.Between(2500, 5000), 0.7, rate / kWindSteps),
          fanPole_(std::exp(-2 * kPi * random.Between(600, 1200) / (rate / kWindSteps))),
          ringShare_(random.Between(0.3, 0.8)) {
        // A second of each from white noise of its own once it has settled, through a copy.
        Shapes copy = *this;
        Random white(1);
        const size_t settle = static_cast<size_t>(0.2 * rate), count = static_cast<size_t>(rate);
        double sum[3] = {0, 0, 0}, y[3];
        for (size_t i = 0; i < settle + count; ++i) {
            copy.At(white, i, y);
            for (size_t k = 0; k < 3 && i >= settle; ++k) sum[k] += y[k] * y[k];
        }
        for (size_t k = 0; k < 3; ++k)
            unit_[k] = 1 / std::sqrt(sum[k] / static_cast<double>(count));
    }

    // Frame `i` of the tyres', the wind's and the fan's noise, frames taken one after another.
    void At(Random& random, size_t i, double y[3]) {
        y[0] = unit_[0] * tyres_.At(i, [&] {
            const double white = random.Between(-1, 1);
            return rumble_.Step(white) + ringShare_ * ring_.Step(white);
        });
        y[1] = unit_[1] *
               wind_.At(i, [&] { return rushHigh_.Step(rushLow_.Step(random.Between(-1, 1))); });
        y[2] = unit_[2] * fan_.At(i, [&] {
            const double white = random.Between(-1, 1);
            hush_ = fanPole_ * hush_ + (1 - fanPole_) * white;
            return hush_ + 0.05 * white;
        });
    }

  private:
    Biquad rumble_, ring_, rushLow_, rushHigh_;
    double fanPole_, ringShare_, hush_ = 0;
    Stepped<kTyreSteps> tyres_;
    Stepped<kWindSteps> wind_, fan_;
    double unit_[3] = {1, 1, 1};
};

}  // namespace

double AddRoadNoise(Random& random, const Drive& drive, double gain, double rate, Channels& out) {
    const size_t frames = out[0].size();
    const double still = std::pow(10.0, random.Between(-46, -43) / 20);
    const double fast = std::pow(10.0, random.Between(-33, -30) / 20);
    const double fastest = random.Between(80, 110);
    // The same car on both sides, each side's noise its own.
    const Shapes shapes(random, rate);
    Shapes sides[2] = {shapes, shapes};
    const double step = kBlock / rate;
    Wander gusts[2] = {Wander(random.Between(0.4, 1.2), 0.2, step),
                       Wander(random.Between(0.4, 1.2), 0.2, step)};
    // The tyres' and the wind's power grows with the cube of the speed, a little under what each
    // does alone, the wind's share of it as the square.
    const double moving = fast * fast - still * still;
    double peak = 0;
    for (size_t b = 0; b * kBlock < frames; ++b) {
        const double speed = std::min(1.0, drive.moments[b].kmh / fastest);
        const double power = moving * speed * speed * speed;
        const double wind = 0.15 + 0.55 * speed * speed;
        double level[2][3];
        for (size_t c = 0; c < 2; ++c) {
            level[c][0] = std::sqrt(power * (1 - wind));
            level[c][1] = std::sqrt(power * wind) * std::max(0.0, 1 + gusts[c].Next(random));
            level[c][2] = still;
        }
        const size_t end = std::min(frames, (b + 1) * kBlock);
        for (size_t i = b * kBlock; i < end; ++i) {
            for (size_t c = 0; c < 2; ++c) {
                double y[3];
                sides[c].At(random, i, y);
                double& x = out[c][i];
                x = gain * x + level[c][0] * y[0] + level[c][1] * y[1] + level[c][2] * y[2];
                peak = std::max(peak, std::fabs(x));
            }
        }
    }
    return peak;
}

}  // namespace pairs
