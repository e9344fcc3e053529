// Electronic dance music as a car's radio plays it: a track mastered loud, cut into wherever the
// station was, through the band FM carries and a receiver that keeps the sides a little less
// apart than the station sent them, over its faint hiss.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "biquad.h"
#include "dance_kit.h"
#include "dance_loops.h"
#include "dance_mix.h"
#include "dance_plan.h"
#include "material_kinds.h"

namespace pairs {
namespace {

// Four frames at a time side by side, as a long file's peak takes a while one at a time.
double Peak(const Channels& x) {
    double peak[4] = {0, 0, 0, 0};
    for (const std::vector<double>& channel : x) {
        size_t i = 0;
        for (; i + 4 <= channel.size(); i += 4) {
            for (size_t k = 0; k < 4; ++k) peak[k] = std::max(peak[k], std::fabs(channel[i + k]));
        }
        for (; i < channel.size(); ++i) peak[0] = std::max(peak[0], std::fabs(channel[i]));
    }
    return std::max({peak[0], peak[1], peak[2], peak[3]});
}

// The frames of the loop's take `take` of `takes`, played in turn, that the file of `frames`
// hears, from the first to the last; none where `from` is not under `to`.
struct Heard {
    size_t from, to;
};

Heard HeardOf(const DancePlan& plan, size_t frames, size_t size, size_t take, size_t takes) {
    Heard heard{size, 0};
    const size_t loop = plan.Loop(), end = plan.offset + frames;
    for (size_t n = plan.offset >= size ? (plan.offset - size) / loop : 0; n * loop < end; ++n) {
        const size_t start = n * loop;
        if (n % takes != take || start + size <= plan.offset) continue;
        heard.from = std::min(heard.from, std::max(start, plan.offset) - start);
        heard.to = std::max(heard.to, std::min(start + size, end) - start);
    }
    return heard;
}

// The soft limiter: untouched below half of full scale, and above it bent ever more gently toward
// full scale, which it never reaches; its slope runs on smoothly from 1 at the bend.
double Soften(double x) {
    const double size = std::fabs(x);
    if (size <= 0.5) return x;
    const double over = 2 * (size - 0.5);
    return std::copysign(0.5 + 0.5 * over / (1 + over), x);
}

// The drive into the limiter that leaves the track's peak `crest` times its RMS, found by halves
// on some 65 000 frames spread evenly over it, and over as many of its beats' phases.
double DriveFor(double crest, size_t beat, const Channels& x) {
    const size_t frames = x[0].size();
    size_t stride = frames / 65536 + 1;
    while (std::gcd(stride, beat) != 1) ++stride;
    const double peak = Peak(x);
    auto crestAt = [&](double drive) {
        double sum = 0;
        size_t count = 0;
        for (const std::vector<double>& channel : x) {
            for (size_t i = 0; i < frames; i += stride, ++count) {
                const double v = Soften(drive * channel[i]);
                sum += v * v;
            }
        }
        return Soften(drive * peak) / std::sqrt(sum / static_cast<double>(count) + 1e-30);
    };
    double low = 0.5 / peak, high = 40 / peak;  // from untouched to far past any master
    for (int k = 0; k < 30; ++k) {
        const double middle = std::sqrt(low * high);
        (crestAt(middle) > crest ? low : high) = middle;
    }
    return std::sqrt(low * high);
}

// FM's band of 15 kHz by a fourth-order Butterworth low-pass, on both sides side by side.
void FmBand(double rate, Channels& out) {
    const double band = std::min(15000.0, 0.4 * rate);
    Biquad first[2] = {{Biquad::Kind::kLowPass, band, 0.5411961, rate},
                       {Biquad::Kind::kLowPass, band, 0.5411961, rate}};
    Biquad second[2] = {{Biquad::Kind::kLowPass, band, 1.3065630, rate},
                        {Biquad::Kind::kLowPass, band, 1.3065630, rate}};
    for (size_t i = 0; i < out[0].size(); ++i) {
        for (size_t c = 0; c < 2; ++c) out[c][i] = second[c].Step(first[c].Step(out[c][i]));
    }
}

// The station's chain: FM's band, and then its master driven into the soft limiter until its
// peak stands `peakDb` - `rmsDb` dB over its RMS, so that nothing after it passes its ceiling;
// and then the receiver, in the same pass, as ten minutes of each in turn take a while: its faint
// hiss, each side its own, and a separation of 25-40 dB between the sides. Its peak is then set
// where `peakDb` puts it.
void OnTheRadio(Random& random, size_t beat, double peakDb, double rmsDb, double rate,
                Channels& out) {
    FmBand(rate, out);
    const double drive = DriveFor(std::pow(10.0, (peakDb - rmsDb) / 20), beat, out);
    const double hiss = std::pow(10.0, -random.Between(62, 68) / 20) * std::sqrt(3.0);
    const double across = std::pow(10.0, -random.Between(25, 40) / 20);
    double peak[2] = {0, 0};
    for (size_t i = 0; i < out[0].size(); ++i) {
        double side[2];
        for (size_t c = 0; c < 2; ++c) {
            side[c] = Soften(drive * out[c][i]) + hiss * random.Between(-1, 1);
        }
        for (size_t c = 0; c < 2; ++c) {
            out[c][i] = side[c] + across * side[1 - c];
            peak[c] = std::max(peak[c], std::fabs(out[c][i]));
        }
    }
    const double gain = std::pow(10.0, peakDb / 20) / std::max(peak[0], peak[1]);
    for (std::vector<double>& channel : out) {
        for (double& v : channel) v *= gain;
    }
}

}  // namespace

void Dance(Random& random, double rate, Channels& out) {
    const size_t frames = out[0].size();
    if (frames == 0) return;
    const DancePlan plan = PlanDance(random, frames, rate);
    const DanceKit kit = MakeDanceKit(random, rate);
    // Two takes of each loop, played in turn, so that no two loops in a row are quite alike.
    const size_t size = plan.Loop() + static_cast<size_t>(kLoopTail * rate);
    std::vector<DanceLoop> loops;
    for (size_t take = 0; take < 2; ++take) {
        const Heard heard = HeardOf(plan, frames, size, take, 2);
        loops.push_back(MakeDanceLoop(random, plan, heard.from, heard.to, rate));
    }
    PlayLoops(random, plan, loops, rate, out);
    PlayDrums(random, plan, kit, out);
    const double peakDb = -random.Between(1, 3), rmsDb = -random.Between(9.5, 11.5);
    OnTheRadio(random, plan.beat, peakDb, rmsDb, rate, out);
}

}  // namespace pairs
