// A room's reverberation by a feedback delay network: eight delays of some 40-100 ms (times the
// room's size) fed back into one another through a Householder reflection, which keeps the energy
// and spreads each echo over all of them, so that the echoes grow dense within a few hundred ms;
// each delay's loss set so that the lows fall 60 dB in one time and the highs sooner, as the air
// and the walls of a large room take them. Each channel reads the delays with its own signs, so
// that the two tails are of one room and yet unlike, as two microphones a metre apart hear them.
// The network runs at half the rate, which a tail whose highs die first loses little by, and
// which halves what a tail of ten minutes costs.
#pragma once

#include <cstddef>
#include <vector>

#include "material.h"

namespace pairs {

class Reverb {
  public:
    // A room whose lows fall 60 dB in `t60` s and whose highs do in `highT60`, its delays
    // `size` times a large hall's, answering `predelay` s after the sound.
    Reverb(Random& random, double t60, double highT60, double size, double predelay, double rate);

    // Adds to frames [from, to) of both channels the room's answer to what they carry, at `wet`
    // of their level: a tail of `wet` times an impulse's energy. Called on stretches in turn, each
    // but the last of an even length.
    void Run(double wet, Channels& out, size_t from, size_t to);

  private:
    static constexpr size_t kLines = 8;
    std::vector<double> lines_[kLines];
    std::vector<double> predelay_;
    size_t length_[kLines], mask_[kLines], predelayMask_, delay_;
    double a_[kLines], b_[kLines], state_[kLines] = {};
    double scale_;
    double last_[2][3] = {{0, 0, 0}, {0, 0, 0}};  // each channel's last three of the network
    size_t at_ = 0;
};

}  // namespace pairs
