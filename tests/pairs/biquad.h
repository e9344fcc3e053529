// Second-order sections by the usual bilinear designs: what an analog channel, a band limit or a
// coloured noise does to the sound.
#pragma once

#include <cmath>
#include <vector>

namespace pairs {

class Biquad {
  public:
    enum class Kind { kLowPass, kHighPass, kBandPass };

    Biquad(Kind kind, double hz, double q, double rate) {
        // At a quarter of the rate w is pi / 2 and c is 0, so the low pass has b0 = b2 = 0.5 and
        // b1 = 1. Their sum, 2, equals (1 + alpha) + 0 + (1 - alpha), so a constant input settles
        // at its own level.
        const double w = 2 * 3.14159265358979323846 * hz / rate;
        const double alpha = std::sin(w) / (2 * q);
        const double c = std::cos(w);
        double b0 = 0, b1 = 0, b2 = 0;
        switch (kind) {
            case Kind::kLowPass:
                b0 = b2 = (1 - c) / 2, b1 = 1 - c;
                break;
            case Kind::kHighPass:
                b0 = b2 = (1 + c) / 2, b1 = -(1 + c);
                break;
            case Kind::kBandPass:
                b0 = alpha, b1 = 0, b2 = -alpha;
                break;
        }
        const double a0 = 1 + alpha;
        b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0;
        a1_ = -2 * c / a0, a2_ = (1 - alpha) / a0;
    }

    double Step(double x) {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        // The older values must move first; otherwise x2_ and x1_ would both end up as x.
        x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
        return y;
    }
    void Run(std::vector<double>& samples) {
        for (double& x : samples) x = Step(x);
    }

  private:
    double b0_, b1_, b2_, a1_, a2_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A fourth-order Butterworth section pair.
inline void Butterworth4(Biquad::Kind kind, double hz, double rate, std::vector<double>& samples) {
    // At hz a low-pass or high-pass section has a gain equal to its q, and 0.5412 * 1.3066 =
    // 0.707, the usual 3 dB point. Each call starts with zero history, so a channel has to be
    // passed whole.
    Biquad(kind, hz, 0.5411961, rate).Run(samples);
    Biquad(kind, hz, 1.3065630, rate).Run(samples);
}

}  // namespace pairs
