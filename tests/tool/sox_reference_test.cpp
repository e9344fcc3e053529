// fix's resampling measured beside sox's `rate` effect at its default quality, on the same
// 24-bit files in the same run, both rounded to 16 bits without dither.
#include <cmath>

#include "fixture_files.h"
#include "shell_command.h"
#include "tone_fit.h"
#include "tool_test_support.h"
#include "wav_builder.h"

#if !defined(_WIN32)
namespace {

using fixtures::Bytes;

// One channel of 24-bit samples. Input may run from -1 to 1.
Bytes Wav24(const std::vector<double>& samples, uint32_t rate) {
    fixtures::WavFields fields;
    fields.channels = 1;
    fields.bitsPerSample = 24;
    fields.sampleRate = rate;
    for (double sample : samples) {
        auto value = static_cast<int32_t>(std::lround(sample * 8388608));
        // 1.0 scales to 8388608, one more than 24 bits hold. The negative end needs no clamp, as
        // -1.0 gives exactly -8388608.
        if (value > 8388607) value = 8388607;
        // Lowest byte first: 0.5 is 4194304, stored as 00 00 40.
        for (int b = 0; b < 3; ++b)
            fields.samples.push_back(static_cast<uint8_t>(value >> (8 * b)));
    }
    return fixtures::BuildWav(fields);
}

// Back to a full scale of 1. SamplesOf skips 44 bytes, so fix's file and sox's must both have a
// plain header of that size.
std::vector<double> Samples16(const Bytes& wav) {
    std::vector<double> samples;
    for (int sample : SamplesOf(wav)) samples.push_back(sample / 32768.0);
    return samples;
}

struct Both {
    std::vector<double> ours;
    std::vector<double> sox;
    // What fix printed on its standard output, for the clipping test.
    std::string said;
};

// Sends one source file through both programs. Its checks are EXPECT and not ASSERT, since ASSERT
// may only be used in functions that return void.
Both Resampled(const std::vector<double>& in, uint32_t from, uint32_t to) {
    fixtures::TempDir dir;
    std::string source = dir.Write("in.wav", Wav24(in, from));
    CommandOutcome outcome = RunInProcess(
        tool::FixCommand,
        {"--rate", std::to_string(to), "--no-dither", source, dir.Path() + "ours.wav"});
    EXPECT_EQ(0, outcome.status) << outcome.err;
    // -D turns off sox's dither, to match --no-dither above.
    EXPECT_TRUE(
        Shell("sox -D " + source + " -b 16 " + dir.Path() + "sox.wav rate " + std::to_string(to)));
    // Both files are read into memory here, while the temporary folder still exists.
    return {Samples16(fixtures::ReadFile(dir.Path() + "ours.wav")),
            Samples16(fixtures::ReadFile(dir.Path() + "sox.wav")), outcome.out};
}

TEST(SoxReference, ResamplesTonesAsCleanlyAsSox) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    for (const ToneRow& row : kToneRows) {
        SCOPED_TRACE(testing::Message() << row.from << " -> " << row.to << ", " << row.frequency);
        std::vector<double> in = Sine24(row.from, row.frequency, 1.0, -1);
        Both both = Resampled(in, row.from, row.to);
        ToneFit ours = FitTone(both.ours, row.to, row.frequency);
        ToneFit sox = FitTone(both.sox, row.to, row.frequency);
        // The tones are made at -1 dBFS, so adding 1 prints the level's error: 0 for a perfect
        // result.
        std::printf(
            "%5u -> %5u Hz, %5.0f Hz: THD+N ours %.1f dB, sox %.1f dB; level ours %+.4f dB, "
            "sox %+.4f dB\n",
            row.from, row.to, row.frequency, ours.thdnDb, sox.thdnDb,
            20 * std::log10(ours.amplitude) + 1, 20 * std::log10(sox.amplitude) + 1);
        EXPECT_NEAR(-1, 20 * std::log10(ours.amplitude), row.amplitudeDb);
        // Rounding to 16 bits alone leaves noise about 97 dB below a tone at -1 dBFS, so the limit
        // cannot be as low as for unrounded output.
        EXPECT_LT(ours.thdnDb, -95);
        EXPECT_LT(ours.thdnDb, sox.thdnDb + 1);
        EXPECT_NEAR(static_cast<double>(both.sox.size()), static_cast<double>(both.ours.size()), 1);
    }
}

// The energy's centre of a click and of a noise burst: where they stand in time.
double Centre(const std::vector<double>& samples, size_t from, size_t to) {
    // Squares make the sign irrelevant, and the result may fall between samples: equal values at
    // 10 and 11 give 10.5. A silent range would be 0 / 0, which is not a number and fails any
    // EXPECT_NEAR.
    double weighted = 0;
    double energy = 0;
    for (size_t i = from; i < to && i < samples.size(); ++i) {
        weighted += static_cast<double>(i) * samples[i] * samples[i];
        energy += samples[i] * samples[i];
    }
    return weighted / energy;
}

TEST(SoxReference, KeepsClicksAndBurstsWhereTheyWereAndTheLengthOfTheFile) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    for (uint32_t from : {16000u, 44100u, 48000u}) {
        for (uint32_t to : {44100u, 48000u}) {
            if (from == to) continue;
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            // The extra 3 frames make the length uneven: 22053 frames at 44.1 kHz are 24003.27 at
            // 48 kHz, expected as 24003.
            std::vector<double> in(from / 2 + 3, 0.0);
            const size_t click = from / 8;
            in[click] = 0.8;
            // A burst of noise-like sound within the band both rates carry: tones at odd
            // frequencies under a raised-cosine envelope of 50 ms.
            const size_t burst = from / 4;
            const size_t length = from / 20;
            for (size_t i = 0; i < length; ++i) {
                double envelope = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / length);
                double t = static_cast<double>(i) / from;
                double sound = 0;
                for (double f : {443.0, 1237.0, 2351.0, 3467.0, 5003.0, 6389.0}) {
                    // Adding f as a phase keeps the tones from all starting at zero together.
                    sound += std::sin(2 * kPi * f * t + f);
                }
                // Six tones at 0.12 reach 0.72 at most, so nothing clips and shifts the centre.
                in[burst + i] = 0.12 * envelope * sound;
            }
            Both both = Resampled(in, from, to);
            const double ratio = static_cast<double>(to) / from;
            EXPECT_EQ(static_cast<size_t>(std::llround(in.size() * ratio)), both.ours.size());
            EXPECT_NEAR(static_cast<double>(both.sox.size()), static_cast<double>(both.ours.size()),
                        1);
            // Whole frames serve only to place the window; the expected position below keeps its
            // fraction. 200 frames either side take in the click's ringing but stay far from the
            // burst, an eighth of a second later.
            size_t clickOut = static_cast<size_t>(click * ratio);
            EXPECT_NEAR(click * ratio, Centre(both.ours, clickOut - 200, clickOut + 200), 1);
            size_t burstOut = static_cast<size_t>(burst * ratio);
            size_t burstEnd = static_cast<size_t>((burst + length) * ratio);
            // The tones are not symmetrical about the burst's middle, so the input's own centre is
            // measured and scaled.
            EXPECT_NEAR(Centre(in, burst, burst + length) * ratio,
                        Centre(both.ours, burstOut - 200, burstEnd + 200), 1);
        }
    }
}

TEST(SoxReference, CountsSamplesThatClipBetweenTheInputsSamples) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    // A 0 dBFS square wave: every sample within full scale, its edges ringing beyond it.
    std::vector<double> in(44100 / 2);
    // 50 samples high and 50 low make a 441 Hz square wave.
    for (size_t i = 0; i < in.size(); ++i) in[i] = (i / 50) % 2 == 0 ? 0.99999 : -1.0;
    Both both = Resampled(in, 44100, 48000);
    EXPECT_NE(std::string::npos, both.said.find("samples clipped")) << both.said;
    // The leading space matters: without it, a count such as 10 would match as well.
    EXPECT_EQ(std::string::npos, both.said.find(" 0 samples clipped")) << both.said;
}

}  // namespace
#endif
