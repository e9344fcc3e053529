#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "signal/block_filter.h"
#include "signal/fir_fit.h"
#include "signal/long_fir_fit.h"
#include "signal/spectral_fit.h"

namespace {

using tool::BlockFilter;
using tool::FirFit;
using tool::LongFirFit;

constexpr size_t kMargin = LongFirFit::kMargin;
constexpr size_t kBlock = 4096;
constexpr double kPi = 3.14159265358979323846;

// A fixed seed repeats the same noise on every run; different seeds give the signal and the random
// taps separate values.
std::vector<double> Noise(size_t frames, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0, 0.1);
    std::vector<double> x(frames);
    for (double& v : x) v = normal(random);
    return x;
}

// Two first-order high-passes at 100 Hz: a tail of some hundreds of samples, which a short
// filter cannot follow.
std::vector<double> HighPassed(const std::vector<double>& x) {
    const double a = std::exp(-2 * kPi * 100 / 48000.0);
    std::vector<double> y = x;
    for (int pass = 0; pass < 2; ++pass) {
        double lastIn = 0, lastOut = 0;
        for (double& v : y) {
            const double out = a * (lastOut + v - lastIn);
            lastIn = v;
            v = lastOut = out;
        }
    }
    return y;
}

// SENT's block from `at` with the margins the fits need either side; silence outside.
std::vector<double> Around(const std::vector<double>& x, size_t at, size_t frames) {
    std::vector<double> block(frames + 2 * kMargin, 0.0);
    for (size_t i = 0; i < block.size(); ++i) {
        // Signed, because the margin reaches before the signal: at block 0 the first index is
        // -kMargin, which stays silent. Sample `at` lands at block[kMargin].
        const long t = static_cast<long>(at + i) - static_cast<long>(kMargin);
        if (t >= 0 && t < static_cast<long>(x.size())) block[i] = x[static_cast<size_t>(t)];
    }
    return block;
}

std::vector<double> Stretch(const std::vector<double>& x, size_t at, size_t frames) {
    return std::vector<double>(x.begin() + static_cast<long>(at),
                               x.begin() + static_cast<long>(at + frames));
}

// The short fit over the streams [from, to) of each pair.
std::vector<double> ShortFit(const std::vector<double>& sent, const std::vector<double>& received,
                             const std::vector<std::pair<size_t, size_t>>& streams) {
    FirFit fit;
    for (auto [from, to] : streams) {
        for (size_t at = from; at < to; at += kBlock) {
            // The last block is shorter: a stream from 100 to 9000 gives 4096, 4096 and 708
            // frames.
            const size_t frames = std::min(kBlock, to - at);
            // The margins hold the real sound around the stream, even beyond its ends, which lets
            // a stream start or stop in mid-signal.
            fit.Add(Around(sent, at, frames), Stretch(received, at, frames), frames, kMargin);
        }
        fit.EndStream();
    }
    return fit.Solve();
}

// Takes a ratio of energies, hence 10 and not 20: a ratio of 1000 is 30 dB.
double Db(double power) {
    return 10 * std::log10(power);
}

// RECEIVED's energy over what `taps` leave of it, from frame `from` on, in dB.
double SnrDb(const std::vector<double>& sent, const std::vector<double>& received,
             const std::vector<double>& taps, size_t centre, size_t from) {
    BlockFilter filter(taps, centre);
    double signal = 0, left = 0;
    std::vector<double> out;
    for (size_t at = from; at < sent.size(); at += kBlock) {
        const size_t frames = std::min(kBlock, sent.size() - at);
        filter.Apply(Around(sent, at, frames), frames, kMargin, out);
        for (size_t t = 0; t < frames; ++t) {
            signal += received[at + t] * received[at + t];
            left += (received[at + t] - out[t]) * (received[at + t] - out[t]);
        }
    }
    return Db(signal / left);
}

TEST(ResponseFilters, ACopysShortFitIsItsGainExactlyOverStreamsThatStartAndEndInSound) {
    const std::vector<double> sent = Noise(30000, 1);
    std::vector<double> received = sent;
    for (double& v : received) v *= -0.5;
    const std::vector<double> taps = ShortFit(sent, received, {{100, 9000}, {12000, 29000}});
    // A pure gain needs one tap, the centre one at kHalf; the others must vanish.
    for (size_t k = 0; k < taps.size(); ++k) {
        EXPECT_NEAR(k == FirFit::kHalf ? -0.5 : 0.0, taps[k], 1e-12) << "tap " << k;
    }
}

// The long fit to what the short one leaves over the streams, as compare fits a channel's
// response, and the two as one filter.
std::vector<double> LongFit(const std::vector<double>& sent, const std::vector<double>& received,
                            const std::vector<double>& shortTaps,
                            const std::vector<std::pair<size_t, size_t>>& streams) {
    LongFirFit fit;
    BlockFilter shortFilter(shortTaps, FirFit::kHalf);
    std::vector<double> fitted;
    for (auto [from, to] : streams) {
        for (size_t at = from; at < to; at += kBlock) {
            const size_t frames = std::min(kBlock, to - at);
            const std::vector<double> block = Around(sent, at, frames);
            shortFilter.Apply(block, frames, kMargin, fitted);
            for (size_t t = 0; t < frames; ++t) fitted[t] = received[at + t] - fitted[t];
            fit.AddSent(block, frames, kMargin);
            fit.AddTarget(block, fitted, frames, kMargin);
        }
        fit.EndStream();
    }
    std::vector<double> taps = fit.Solve();
    for (size_t k = 0; k < FirFit::kTaps; ++k) {
        taps[LongFirFit::kCentre - FirFit::kHalf + k] += shortTaps[k];
    }
    return taps;
}

TEST(ResponseFilters, TheLongFitFollowsAHighPassTheShortOneCannot) {
    const std::vector<double> sent = Noise(4 * 48000, 2);
    const std::vector<double> received = HighPassed(sent);
    const std::vector<double> shortTaps = ShortFit(sent, received, {{0, sent.size()}});
    const std::vector<double> taps = LongFit(sent, received, shortTaps, {{0, sent.size()}});
    // Past the high-pass's own start, where RECEIVED holds what came before SENT's first frame.
    const size_t settled = 4800;
    EXPECT_LT(SnrDb(sent, received, shortTaps, FirFit::kHalf, settled), 30);
    EXPECT_GT(SnrDb(sent, received, taps, LongFirFit::kCentre, settled), 60);
}

// Tones of 150 ms with 5 ms ramps and 50 ms between: a line spectrum, whose onsets hold what
// little energy SENT has between its lines.
std::vector<double> Tones(size_t frames) {
    std::vector<double> x(frames, 0.0);
    const double hz[] = {440, 1250, 620, 2890, 330, 1790, 905};
    for (size_t n = 0, at = 2400; at < frames; ++n, at += 9600) {
        for (size_t t = 0; t < 7200 && at + t < frames; ++t) {
            const double ramp = std::min({1.0, t / 240.0, (7200 - t) / 240.0});
            x[at + t] = 0.4 * ramp * std::sin(2 * kPi * hz[n % 7] * t / 48000);
        }
    }
    return x;
}

// The long fit's sums are exact at the streams' ends too, and loaded only against rounding: taken
// there as they are in the middle, or loaded as a noise would bear, the taps turned wild between
// the lines, and every onset left a residual some 20 dB below the tone, which the judge took
// for a click.
TEST(ResponseFilters, TheLongFitFollowsAHighPassOverALineSpectrumCutMidTone) {
    const std::vector<double> sent = Tones(4 * 48000);
    std::vector<double> received = HighPassed(sent);
    received.insert(received.begin(), 2, 0.0);
    // Both streams start and end within a tone.
    const std::vector<std::pair<size_t, size_t>> streams = {{3000, 90000}, {100000, 185000}};
    const std::vector<double> shortTaps = ShortFit(sent, received, streams);
    const std::vector<double> taps = LongFit(sent, received, shortTaps, streams);
    BlockFilter filter(taps, LongFirFit::kCentre);
    double worst = 0;
    std::vector<double> out;
    for (auto [from, to] : streams) {
        for (size_t at = from; at < to; at += kBlock) {
            const size_t frames = std::min(kBlock, to - at);
            filter.Apply(Around(sent, at, frames), frames, kMargin, out);
            for (size_t t = 0; t < frames; ++t) {
                worst = std::max(worst, std::fabs(received[at + t] - out[t]));
            }
        }
    }
    EXPECT_LT(20 * std::log10(worst / 0.4), -65);
}

// Whatever the transform a call's frames are filtered by: the longer ones serve longer calls.
TEST(ResponseFilters, ABlockFilterIsTheSumOfEveryTapAtEveryFrame) {
    const std::vector<double> sent = Noise(28000 + 2 * kMargin, 3);
    const std::pair<size_t, size_t> shapes[] = {{15, 7}, {2047, 1023}, {2047, 511}};
    for (auto [taps, centre] : shapes) {
        const std::vector<double> h = Noise(taps, 4);
        BlockFilter filter(h, centre);
        for (size_t frames : {1u, 2050u, 2051u, 4100u, 6000u, 12000u, 28000u}) {
            std::vector<double> out;
            filter.Apply(sent, frames, kMargin, out);
            ASSERT_EQ(frames, out.size());
            for (size_t t = 0; t < frames; t += 7) {
                double y = 0;
                for (size_t k = 0; k < taps; ++k) y += h[k] * sent[kMargin + t + centre - k];
                EXPECT_NEAR(y, out[t], 1e-11)
                    << taps << " taps from " << centre << ", " << frames << " frames, frame " << t;
            }
        }
    }
}

}  // namespace

// What the best filter leaves, told from spectra: through a high-pass with noise 20 dB down, the
// right source leaves that noise's share whatever the filter's tail; a source alike to 0.99 in
// correlation leaves as well the part of SENT it lacks, and blocks of any size make no
// difference.
TEST(ResponseFilters, SpectraTellWhatTheBestFilterFromEachSourceLeaves) {
    const std::vector<double> sent = Noise(10 * 48000, 5);
    const std::vector<double> noise = Noise(sent.size(), 6);
    const std::vector<double> other = Noise(sent.size(), 7);
    std::vector<double> received = HighPassed(sent), alike = sent;
    double signal = 0, added = 0;
    for (size_t t = 0; t < sent.size(); ++t) {
        signal += received[t] * received[t];
        received[t] += 0.1 * noise[t];
        added += 0.01 * noise[t] * noise[t];
        alike[t] += 0.14 * other[t];
    }
    const double noiseShare = added / (signal + added);
    // The alike source is SENT and 0.14 as much other noise: the best filter from it takes a
    // share 1 / (1 + 0.14^2) of the filtered SENT.
    const double lacked = 0.14 * 0.14 / (1 + 0.14 * 0.14);
    const double alikeShare = (added + lacked * signal) / (signal + added);
    for (size_t block : {4096u, 1000u, 48001u}) {
        tool::SpectralFit fit(2, 1, {{0, 0}, {0, 1}});
        for (size_t at = 0; at < sent.size(); at += block) {
            const size_t frames = std::min(block, sent.size() - at);
            fit.Add({&sent[at], &alike[at]}, {&received[at]}, frames);
        }
        fit.EndStream();
        SCOPED_TRACE(block);
        EXPECT_NEAR(Db(noiseShare), Db(fit.Left(0)), 0.5);
        EXPECT_NEAR(Db(alikeShare), Db(fit.Left(1)), 0.5);
    }
    EXPECT_EQ(1.0, tool::SpectralFit(1, 1, {{0, 0}}).Left(0));
}
