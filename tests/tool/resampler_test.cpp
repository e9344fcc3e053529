#include "signal/resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "signal/dot_kernels.h"
#include "signal/lag_sums.h"
#include "tone_fit.h"

namespace {

// The whole signal through one channel, in calls of `block` input frames into at most
// `room` output frames each.
std::vector<double> Resample(const std::vector<double>& in, double from, double to,
                             size_t block = 4096, size_t room = 4096) {
    tool::ResamplerSettings settings;
    settings.inRate = from;
    settings.outRate = to;
    tool::Resampler resampler(settings, 1);
    std::vector<float> input(in.begin(), in.end());
    std::vector<double> out;
    std::vector<float> made(room);
    for (size_t at = 0; at < input.size();) {
        const float* channel = input.data() + at;
        float* into = made.data();
        tool::Resampled step =
            resampler.Process(&channel, std::min(block, input.size() - at), &into, room);
        EXPECT_LE(step.outputFrames, room);
        at += step.inputFrames;
        out.insert(out.end(), made.begin(), made.begin() + static_cast<long>(step.outputFrames));
    }
    for (;;) {
        float* into = made.data();
        tool::Resampled step = resampler.Process(nullptr, 0, &into, room);
        EXPECT_EQ(0u, step.inputFrames);
        if (step.outputFrames == 0) break;
        out.insert(out.end(), made.begin(), made.begin() + static_cast<long>(step.outputFrames));
    }
    return out;
}

double Db(double ratio) {
    return 20 * std::log10(ratio);
}

// The resampler's own output, before any rounding, for -1 dBFS tones made at 24 bits.
TEST(Resampler, KeepsTonesWithinATenthOfADecibelAndTheirResidueBelow100Db) {
    for (const ToneRow& row : kToneRows) {
        SCOPED_TRACE(testing::Message() << row.from << " -> " << row.to << ", " << row.frequency);
        std::vector<double> in = Sine24(row.from, row.frequency, 1.0, -1);
        ToneFit fit = FitTone(Resample(in, row.from, row.to), row.to, row.frequency);
        EXPECT_NEAR(0, Db(fit.amplitude / std::pow(10.0, -1.0 / 20)), row.amplitudeDb);
        EXPECT_LT(fit.thdnDb, -100);
    }
}

TEST(Resampler, StopsWhatLiesAboveTheNewNyquistFrequency) {
    // 23 kHz, with 20 ms raised-cosine fades so that its edges do not splatter below 22 050 Hz.
    std::vector<double> in = Sine24(48000, 23000, 0.5, 0);
    const size_t fade = 960;
    for (size_t i = 0; i < fade; ++i) {
        double gain = 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / fade);
        in[i] *= gain;
        in[in.size() - 1 - i] *= gain;
    }
    std::vector<double> out = Resample(in, 48000, 44100);
    double peak = 0;
    for (double sample : out) peak = std::max(peak, std::fabs(sample));
    EXPECT_LT(Db(peak), -100);
}

// Every rate users bring, to either channel rate: the length is the input's duration at the new
// rate, and a click comes out where it went in.
TEST(Resampler, KeepsLengthAndTimingForEveryCommonRate) {
    for (double from : {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000}) {
        for (double to : {44100, 48000}) {
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            const size_t frames = static_cast<size_t>(from * 0.3) + 7;
            std::vector<double> in(frames, 0.0);
            const size_t click = frames / 3;
            in[click] = 0.9;
            std::vector<double> out = Resample(in, from, to, 1000);
            EXPECT_EQ(static_cast<size_t>(std::llround(frames * to / from)), out.size());
            size_t loudest = static_cast<size_t>(
                std::max_element(out.begin(), out.end(),
                                 [](double a, double b) { return std::fabs(a) < std::fabs(b); }) -
                out.begin());
            EXPECT_NEAR(click * to / from, static_cast<double>(loudest), 1.0);
        }
    }
}

TEST(Resampler, TakesAnyRatioAsCleanlyAsAFraction) {
    // A clock 100 ppm fast: no fraction of small numbers, so the table's phases are interpolated.
    const double to = 48000 * (1 + 100e-6);
    std::vector<double> in = Sine24(48000, 9973, 1.0, -1);
    ToneFit fit = FitTone(Resample(in, 48000, to), to, 9973);
    EXPECT_NEAR(0, Db(fit.amplitude / std::pow(10.0, -1.0 / 20)), 0.01);
    EXPECT_LT(fit.thdnDb, -100);
}

// Whatever the blocks in and the room out, even a room of one frame that makes a call stop
// before it has taken its input: the same frames, as many as the input's duration makes.
TEST(Resampler, GivesTheSameOutputWhateverTheBlocksAndTheRoom) {
    std::vector<double> in = Sine24(44100, 997, 0.2, -3);
    std::vector<double> whole = Resample(in, 44100, 48000, in.size(), 2 * in.size());
    EXPECT_EQ(static_cast<size_t>(std::llround(in.size() * 48000.0 / 44100)), whole.size());
    EXPECT_EQ(whole, Resample(in, 44100, 48000, 17));
    EXPECT_EQ(whole, Resample(in, 44100, 48000, 4096, 1));
    EXPECT_EQ(whole, Resample(in, 44100, 48000, 1000, 333));
}

// The SSE2 kernels every processor runs and the fastest this one has give the same sums, to
// float precision, for every length a filter has, at a table's phase and between two of them.
TEST(Resampler, SumsAlikeWithEveryProcessorsKernels) {
    const tool::DotKernels& sse2 = tool::Sse2DotKernels();
    const tool::DotKernels& fastest = tool::FastestDotKernels();
    alignas(16) float coefficients[2 * 264];
    float first[264];
    float second[264];
    for (int i = 0; i < 2 * 264; ++i) coefficients[i] = static_cast<float>(std::sin(i * 0.37));
    for (int i = 0; i < 264; ++i) {
        first[i] = static_cast<float>(std::cos(i * 1.1));
        second[i] = static_cast<float>(std::sin(i * 2.3 + 1));
    }
    for (size_t count : {8u, 16u, 24u, 128u, 136u, 264u}) {
        SCOPED_TRACE(count);
        double exact = 0;
        for (size_t i = 0; i < count; ++i) exact += double(first[i]) * coefficients[i];
        EXPECT_NEAR(exact, sse2.one(first, coefficients, count), 1e-4);
        EXPECT_NEAR(exact, fastest.one(first, coefficients, count), 1e-4);
        float a, b, c, d;
        sse2.two(first, second, coefficients, count, a, b);
        fastest.two(first, second, coefficients, count, c, d);
        EXPECT_NEAR(exact, a, 1e-4);
        EXPECT_NEAR(exact, c, 1e-4);
        EXPECT_NEAR(b, d, 1e-4);
        EXPECT_NEAR(sse2.one(second, coefficients, count), b, 1e-4);
        // A quarter of the way to the next row, which follows this one in the table.
        double between[2] = {0, 0};
        for (size_t i = 0; i < count; ++i) {
            const double weight =
                coefficients[i] + 0.25 * (coefficients[count + i] - coefficients[i]);
            between[0] += double(first[i]) * weight;
            between[1] += double(second[i]) * weight;
        }
        sse2.twoBetween(first, second, coefficients, 0.25f, count, a, b);
        fastest.twoBetween(first, second, coefficients, 0.25f, count, c, d);
        EXPECT_NEAR(between[0], a, 1e-4);
        EXPECT_NEAR(between[1], b, 1e-4);
        EXPECT_NEAR(between[0], c, 1e-4);
        EXPECT_NEAR(between[1], d, 1e-4);
    }
}

// The near correlation's and the band cut's sums: each lag summed in frame order, bit for bit the
// same however many lags a call asks for and whichever registers hold them, the last few from a
// padded copy; and the plain sum, to float precision.
TEST(Resampler, LagSumsAreTheSameWhateverTheCountOfLags) {
    std::vector<float> a(131), b(131 + 40);
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<float>(std::sin(i * 0.71));
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<float>(std::cos(i * 0.13 + 2));
    for (size_t n : {1u, 7u, 131u}) {
        for (size_t lags = 1; lags <= 40; ++lags) {
            // b holds exactly what the lags need: nothing is read beyond it.
            const std::vector<float> within(b.begin(), b.begin() + static_cast<long>(n + lags - 1));
            std::vector<float> out(lags);
            tool::LagSums(a.data(), n, within.data(), lags, out.data());
            for (size_t l = 0; l < lags; ++l) {
                float alone = 0;
                tool::LagSums(a.data(), n, within.data() + l, 1, &alone);
                ASSERT_EQ(alone, out[l]) << n << " frames, " << lags << " lags, lag " << l;
                double sum = 0;
                for (size_t t = 0; t < n; ++t) sum += double(a[t]) * within[l + t];
                ASSERT_NEAR(sum, out[l], 1e-4);
            }
        }
    }
}

TEST(Resampler, MakesAFewFramesOfAVeryShortInput) {
    // One frame at 16 kHz is three at 48 kHz; an empty input makes nothing.
    EXPECT_EQ(3u, Resample({0.5}, 16000, 48000).size());
    EXPECT_EQ(0u, Resample({}, 16000, 48000).size());
}

}  // namespace
