#include "reverb.h"

#include <algorithm>
#include <cmath>

namespace pairs {
namespace {

// The delays of a large hall, s, none a multiple of another.
constexpr double kDelays[] = {0.0431, 0.0497, 0.0573, 0.0639, 0.0713, 0.0797, 0.0881, 0.0973};
// How the sound enters each delay and how each channel reads them.
constexpr double kIn[] = {1, -1, -1, 1, 1, 1, -1, -1};
constexpr double kLeft[] = {1, -1, 1, -1, 1, -1, 1, -1};
constexpr double kRight[] = {1, 1, -1, -1, 1, 1, -1, -1};

size_t Mask(size_t length) {
    size_t size = 1;
    while (size <= length) size <<= 1;
    return size - 1;
}

}  // namespace

Reverb::Reverb(Random& random, double t60, double highT60, double size, double predelay,
               double rate) {
    rate /= 2;  // the network's
    double mean = 0;
    for (size_t k = 0; k < kLines; ++k) {
        length_[k] = static_cast<size_t>(kDelays[k] * size * random.Between(0.97, 1.03) * rate);
        mask_[k] = Mask(length_[k]);
        lines_[k].assign(mask_[k] + 1, 0.0);
        // A one-pole low-pass on each delay's way back: its gain at 0 Hz falls 60 dB in `t60`
        // and its gain at half the rate in `highT60`.
        const double seconds = static_cast<double>(length_[k]) / rate;
        const double low = std::pow(10.0, -3 * seconds / t60);
        const double high = std::pow(10.0, -3 * seconds / highT60);
        a_[k] = (low - high) / (low + high);
        b_[k] = low * (1 - a_[k]);
        mean += seconds / kLines;
    }
    delay_ = static_cast<size_t>(predelay * rate);
    predelayMask_ = Mask(delay_);
    predelay_.assign(predelayMask_ + 1, 0.0);
    // An impulse's tail has some 8 t60 / (13.8 mean) times its energy: each pass round the delays
    // keeps the network's energy but for the losses, which take 60 dB, 13.8 nepers, in t60.
    scale_ = 1 / std::sqrt(8 * t60 / (13.8 * mean));
}

void Reverb::Run(double wet, Channels& out, size_t from, size_t to) {
    // The network's state in locals for the stretch, which the compiler need not fear the
    // delays' writes change.
    double* lines[kLines];
    double state[kLines], a[kLines], b[kLines];
    size_t length[kLines], mask[kLines];
    for (size_t k = 0; k < kLines; ++k) {
        lines[k] = lines_[k].data();
        state[k] = state_[k], a[k] = a_[k], b[k] = b_[k];
        length[k] = length_[k], mask[k] = mask_[k];
    }
    double last[2][3];
    std::copy(&last_[0][0], &last_[0][0] + 6, &last[0][0]);
    double* channel[2] = {out[0].data(), out[1].data()};
    double* predelay = predelay_.data();
    const double gain = wet * scale_;
    size_t at = at_;
    for (size_t i = from; i < to; i += 2, ++at) {
        const size_t j = std::min(i + 1, to - 1);
        predelay[at & predelayMask_] =
            0.25 * (channel[0][i] + channel[1][i] + channel[0][j] + channel[1][j]);
        const double in = predelay[(at - delay_) & predelayMask_];
        double sum = 0, now[2] = {0, 0};
        for (size_t k = 0; k < kLines; ++k) {
            state[k] = b[k] * lines[k][(at - length[k]) & mask[k]] + a[k] * state[k];
            sum += state[k];
            now[0] += kLeft[k] * state[k];
            now[1] += kRight[k] * state[k];
        }
        const double reflected = 2 * sum / kLines;
        for (size_t k = 0; k < kLines; ++k) {
            lines[k][at & mask[k]] = state[k] - reflected + kIn[k] * in;
        }
        // The network's frames a step late, and between them the frame that falls halfway, by
        // four points of Lagrange, which keep the images of the tail about half the rate out
        // of its top octave.
        for (size_t c = 0; c < 2; ++c) {
            double* y = last[c];
            channel[c][i] += gain * (9 * (y[1] + y[2]) - y[0] - now[c]) / 16;
            if (j > i) channel[c][j] += gain * y[2];
            y[0] = y[1], y[1] = y[2], y[2] = now[c];
        }
    }
    at_ = at;
    std::copy(state, state + kLines, state_);
    std::copy(&last[0][0], &last[0][0] + 6, &last_[0][0]);
}

}  // namespace pairs
