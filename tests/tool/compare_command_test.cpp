// compare on pairs the tests make: SENT a music-like signal (tones of many frequencies under
// envelopes, with silences between), RECEIVED the same signal evaluated at the instants another
// recorder would take it, through known steps: delay, gain, another rate, a clock drift, a swap,
// an inversion, a low-pass, noise, a dropout, a click. Every sample is computed from the signal's
// formula, so each step is exact.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "fixture_files.h"
#include "tool_test_support.h"
#include "wav_builder.h"

namespace {

using fixtures::Bytes;
using nlohmann::json;

constexpr double kPi = 3.14159265358979323846;

struct Tone {
    double hz, amplitude, phase;
};

// Per channel, tones of its own, noise-like in sum; sound for 0.4 s, then 0.1 s of silence, with
// 5 ms ramps.
struct Music {
    std::vector<std::vector<Tone>> channels;
    double lowPassHz = 0;  // a one-pole low-pass applied to every tone, 0 for none
    bool steady = false;   // one steady tone, no envelope

    explicit Music(size_t count = 2) {
        uint32_t random = 2024;
        auto next = [&] {
            random = random * 1664525u + 1013904223u;
            return (random >> 8) / 16777216.0;
        };
        channels.resize(count);
        for (auto& tones : channels) {
            for (int k = 0; k < 12; ++k) {
                tones.push_back(
                    {120 * std::pow(120.0, next()), 0.04 + 0.03 * next(), 2 * kPi * next()});
            }
        }
    }

    double Envelope(double t) const {
        if (steady) return 1;
        if (t < 0) return 0;
        double in = std::fmod(t, 0.5);
        if (in >= 0.4) return 0;
        double ramp = 0.005;
        return std::min({1.0, in / ramp, (0.4 - in) / ramp});
    }

    double At(size_t channel, double t) const {
        if (steady) return 0.5 * std::sin(2 * kPi * (1000 * t - std::floor(1000 * t)));
        double sum = 0;
        for (const Tone& tone : channels[channel]) {
            // Without a low-pass no arctangent: the long pairs would spend most of their time
            // in it.
            double gain = 1, shift = 0;
            if (lowPassHz > 0) {
                const std::complex<double> h = 1.0 / std::complex<double>(1, tone.hz / lowPassHz);
                gain = std::abs(h), shift = std::arg(h);
            }
            // The whole cycles taken out first: some C libraries' sine loses digits for large
            // arguments, and SENT and RECEIVED must be the same signal to the last bit.
            double cycles = tone.hz * t;
            cycles -= std::floor(cycles);
            sum += tone.amplitude * gain * std::sin(2 * kPi * cycles + tone.phase + shift);
        }
        return Envelope(t) * sum;
    }
};

// How RECEIVED is made from the signal.
struct Steps {
    double rate = 48000;
    double latency = 0.1234567;  // seconds before SENT's first sample
    double driftPpm = 0;
    double gainDb = 0;
    std::vector<int> map = {1, 2};  // RECEIVED channel c carries SENT's |map[c]|, negative
                                    // inverted, 0 nothing at all
    double noiseDb = -200;          // relative to the signal's RMS of about 0.15
    double noiseFrom = 0;           // SENT's seconds from which the noise is added
    double dropoutFrom = -1, dropoutTo = -1;  // seconds of RECEIVED
    int dropoutChannel = -1;                  // RECEIVED's, from 0; -1 every channel
    double spliceFrom = -1, spliceTo = -1;    // SENT's seconds where each channel carries another
    double clickAt = -1;
    double click = 0.2;  // added to one sample
    double seconds = 6;
    double recordedSeconds = -1;  // how long the capture runs; -1: past SENT's end by 0.3 s
};

Bytes FloatWav(const std::vector<std::vector<float>>& channels, double rate) {
    fixtures::WavFields fields;
    fields.formatTag = 3;
    fields.bitsPerSample = 32;
    fields.channels = static_cast<uint16_t>(channels.size());
    fields.sampleRate = static_cast<uint32_t>(rate);
    for (size_t i = 0; i < channels[0].size(); ++i) {
        for (const auto& channel : channels) {
            uint8_t bytes[4];
            std::memcpy(bytes, &channel[i], 4);
            fields.samples.insert(fields.samples.end(), bytes, bytes + 4);
        }
    }
    return fixtures::BuildWav(fields);
}

Bytes Sent(const Music& music, double seconds, double rate = 48000) {
    std::vector<std::vector<float>> channels(
        music.channels.size(), std::vector<float>(static_cast<size_t>(seconds * rate)));
    for (size_t c = 0; c < channels.size(); ++c) {
        for (size_t i = 0; i < channels[c].size(); ++i) {
            channels[c][i] = static_cast<float>(music.At(c, i / rate));
        }
    }
    return FloatWav(channels, rate);
}

Bytes Received(const Music& music, const Steps& steps) {
    const size_t frames = static_cast<size_t>(
        (steps.recordedSeconds >= 0 ? steps.recordedSeconds : steps.seconds + steps.latency + 0.3) *
        steps.rate);
    std::vector<std::vector<float>> channels(steps.map.size(), std::vector<float>(frames));
    const double gain = std::pow(10.0, steps.gainDb / 20);
    const double noise = 0.15 * std::pow(10.0, steps.noiseDb / 20);
    uint32_t random = 77;
    auto uniform = [&] {
        random = random * 1664525u + 1013904223u;
        return (random >> 8) / 16777216.0 - 0.5;
    };
    for (size_t c = 0; c < channels.size(); ++c) {
        const int source = std::abs(steps.map[c]) - 1;
        const double sign = steps.map[c] < 0 ? -1 : 1;
        for (size_t n = 0; n < frames; ++n) {
            // The recorder's clock runs 1 + drift times as fast: its sample n is taken then.
            double t = n / (steps.rate * (1 + steps.driftPpm * 1e-6)) - steps.latency;
            const bool spliced = t >= steps.spliceFrom && t < steps.spliceTo;
            const size_t from =
                static_cast<size_t>(source + (spliced ? 1 : 0)) % music.channels.size();
            double value =
                t >= 0 && t < steps.seconds && source >= 0 ? sign * gain * music.At(from, t) : 0;
            const double hiss = noise * std::sqrt(3.0) * (uniform() + uniform());
            if (t >= steps.noiseFrom) value += hiss;
            double seconds = n / steps.rate;
            if (seconds >= steps.dropoutFrom && seconds < steps.dropoutTo &&
                (steps.dropoutChannel < 0 || steps.dropoutChannel == static_cast<int>(c))) {
                value = 0;
            }
            if (steps.clickAt >= 0 && n == static_cast<size_t>(steps.clickAt * steps.rate))
                value += steps.click;
            channels[c][n] = static_cast<float>(value);
        }
    }
    return FloatWav(channels, steps.rate);
}

struct Compared {
    int status;
    json report;
    std::string err;
};

Compared Compare(const Bytes& sent, const Bytes& received, std::vector<std::string> options = {}) {
    fixtures::TempDir dir;
    options.push_back("--json");
    options.push_back(dir.Write("sent.wav", sent));
    options.push_back(dir.Write("received.wav", received));
    CommandOutcome outcome = RunInProcess(tool::CompareCommand, options);
    Compared compared{outcome.status, json(), outcome.err};
    if (!outcome.out.empty()) compared.report = json::parse(outcome.out);
    return compared;
}

TEST(CompareCommand, FindsNoDamageInADelayedScaledResampledLowPassedNoisyCopy) {
    Music music;
    Music filtered = music;
    filtered.lowPassHz = 12000;
    Steps steps;
    steps.rate = 44100;
    steps.gainDb = -3.5;
    steps.noiseDb = -60;
    Compared c = Compare(Sent(music, steps.seconds), Received(filtered, steps));
    ASSERT_EQ(0, c.status) << c.err << c.report.dump(1);
    EXPECT_EQ("intact", c.report["verdict"]);
    EXPECT_TRUE(c.report["dropouts"].empty());
    EXPECT_TRUE(c.report["glitches"].empty());
    // The low-pass delays by 1 / (2 pi fc) at low frequencies, which is latency too.
    double filterDelay = steps.rate / (2 * kPi * filtered.lowPassHz);
    EXPECT_NEAR(steps.latency * steps.rate + filterDelay, c.report["latency_samples"].get<double>(),
                0.5);
    // At 1 kHz the low-pass takes away 0.03 dB.
    double lowPass = 20 * std::log10(1 / std::hypot(1.0, 1000 / filtered.lowPassHz));
    for (const json& channel : c.report["channels"]) {
        EXPECT_NEAR(steps.gainDb + lowPass, channel["gain_db"].get<double>(), 0.05);
        EXPECT_FALSE(channel["inverted"]);
        EXPECT_EQ(channel["received"], channel["sent"]);
    }
    EXPECT_GT(c.report["snr_db"].get<double>(), 50);
}

// Noise that starts halfway, as a codec's error comes and goes with what it codes: the SNR over
// time reads the clean half far above the noisy one, and the noisy one at the noise's level.
TEST(CompareCommand, ReadsTheSnrAlongTheFile) {
    Music music;
    Steps steps;
    steps.noiseDb = -40;
    steps.noiseFrom = 3;
    Compared c = Compare(Sent(music, steps.seconds), Received(music, steps));
    ASSERT_NE(tool::kExitSystem, c.status) << c.err;
    const double spacing = c.report["snr_along_s"].get<double>();
    ASSERT_GT(spacing, 0);
    for (const json& channel : c.report["channels"]) {
        std::vector<double> clean, noisy;
        const json& along = channel["snr_along_db"];
        for (size_t k = 0; k < along.size(); ++k) {
            const double t = (static_cast<double>(k) + 0.5) * spacing;
            if (along[k].is_null() || std::fabs(t - steps.noiseFrom) < 0.1) continue;
            (t < steps.noiseFrom ? clean : noisy).push_back(along[k].get<double>());
        }
        ASSERT_GT(clean.size(), 100u);
        ASSERT_GT(noisy.size(), 100u);
        std::sort(noisy.begin(), noisy.end());
        EXPECT_GT(*std::min_element(clean.begin(), clean.end()), 60);
        EXPECT_NEAR(40, noisy[noisy.size() / 2], 4);
    }
}

// A clock off by a crystal's tolerance, over a length where a drift read a per cent off moves
// the end by samples: the drift within 0.05 ppm, both ends within a tenth of a sample.
TEST(CompareCommand, FollowsAClockThatRunsFastOrSlow) {
    struct Case {
        double ppm, seconds;
    };
    for (const Case& k : {Case{100, 20}, Case{50, 60}, Case{-20, 30}}) {
        SCOPED_TRACE(std::to_string(k.ppm) + " ppm over " + std::to_string(k.seconds) + " s");
        Music music;
        Steps steps;
        steps.driftPpm = k.ppm;
        steps.seconds = k.seconds;
        Compared c = Compare(Sent(music, steps.seconds), Received(music, steps));
        ASSERT_EQ(0, c.status) << c.err << c.report.dump(1);
        EXPECT_NEAR(k.ppm, c.report["drift_ppm"].get<double>(), 0.05);
        // RECEIVED's clock counts the latency off too.
        const double clock = 1 + k.ppm * 1e-6;
        EXPECT_NEAR(steps.latency * 1000 * clock, c.report["latency_ms"].get<double>(),
                    0.1e3 / steps.rate);
        EXPECT_NEAR(1000 * (steps.latency * clock + steps.seconds * k.ppm * 1e-6),
                    c.report["latency_end_ms"].get<double>(), 0.1e3 / steps.rate);
        EXPECT_EQ("intact", c.report["verdict"]);
    }
}

TEST(CompareCommand, FindsSwappedAndInvertedChannels) {
    Music music;
    Steps steps;
    steps.map = {-2, 1};
    Compared c = Compare(Sent(music, steps.seconds), Received(music, steps));
    ASSERT_EQ(0, c.status) << c.err << c.report.dump(1);
    EXPECT_EQ(2, c.report["channels"][0]["sent"]);
    EXPECT_TRUE(c.report["channels"][0]["inverted"]);
    EXPECT_EQ(1, c.report["channels"][1]["sent"]);
    EXPECT_FALSE(c.report["channels"][1]["inverted"]);
    EXPECT_TRUE(c.report["alike"].empty());
}

// The shortest dropout and the smallest click the comparison must find, and larger ones.
TEST(CompareCommand, FindsADropoutAndAClickWhereTheyAre) {
    struct Case {
        double dropoutMs;
        double click;
    };
    for (const Case& k : {Case{20, 0.2}, Case{2, 0.1}}) {
        SCOPED_TRACE(k.dropoutMs);
        Music music;
        Steps steps;
        steps.latency = 0.05;
        steps.noiseDb = -60;
        steps.dropoutFrom = 1.1 + steps.latency;  // within a stretch of sound
        steps.dropoutTo = steps.dropoutFrom + k.dropoutMs / 1000;
        steps.clickAt = 2.6 + steps.latency;
        steps.click = k.click;
        Compared c = Compare(Sent(music, steps.seconds), Received(music, steps));
        ASSERT_EQ(1, c.status) << c.err << c.report.dump(1);
        EXPECT_EQ("damaged", c.report["verdict"]);
        ASSERT_EQ(2u, c.report["dropouts"].size()) << c.report.dump(1);  // one in each channel
        for (const json& dropout : c.report["dropouts"]) {
            EXPECT_NEAR(1100, dropout["start_ms"].get<double>(), 1);
            EXPECT_NEAR(k.dropoutMs, dropout["length_ms"].get<double>(), 1);
        }
        ASSERT_EQ(2u, c.report["glitches"].size()) << c.report.dump(1);
        for (const json& glitch : c.report["glitches"]) {
            EXPECT_NEAR(2600, glitch["start_ms"].get<double>(), 1);
            EXPECT_EQ("click", glitch["kind"]);
        }
    }
}

// Other audio in place of SENT for longer than the stretches either side that a glitch is
// measured against: found whole, where it starts and as long as it lasts.
TEST(CompareCommand, FindsOtherAudioSplicedIn) {
    for (double ms : {30.0, 60.0, 100.0, 150.0, 500.0}) {
        SCOPED_TRACE(ms);
        Music music;
        Steps steps;
        steps.noiseDb = -60;
        steps.spliceFrom = 1.1;  // within a stretch of sound
        steps.spliceTo = steps.spliceFrom + ms / 1000;
        Compared c = Compare(Sent(music, steps.seconds), Received(music, steps));
        ASSERT_EQ(1, c.status) << c.err << c.report.dump(1);
        // The splice where the music sounds, in each channel: the notes stop for the last 0.1 s
        // of every half second, and a silence spliced for a silence changes nothing.
        std::vector<std::pair<double, double>> sounding;  // start, length in ms
        for (double note = 1000; note < 1100 + ms; note += 500) {
            const double from = std::max(1100.0, note), to = std::min(1100 + ms, note + 400);
            if (to > from) sounding.push_back({from, to - from});
        }
        ASSERT_EQ(2 * sounding.size(), c.report["glitches"].size()) << c.report.dump(1);
        for (size_t k = 0; k < c.report["glitches"].size(); ++k) {  // channel by channel
            const json& glitch = c.report["glitches"][k];
            EXPECT_NEAR(sounding[k % sounding.size()].first, glitch["start_ms"].get<double>(), 0.5);
            EXPECT_NEAR(sounding[k % sounding.size()].second, glitch["length_ms"].get<double>(), 1);
        }
        EXPECT_TRUE(c.report["dropouts"].empty()) << c.report.dump(1);
    }
}

// Which SENT channel each RECEIVED channel carries is followed along the file: channels that
// swap from 60% on are damaged from there, with the map saying what each carries where.
TEST(CompareCommand, FollowsEachChannelAlongTheFile) {
    Music music;
    Steps steps;
    steps.noiseDb = -60;
    steps.spliceFrom = 3.6;
    steps.spliceTo = 1e9;
    Compared c = Compare(Sent(music, steps.seconds), Received(music, steps));
    ASSERT_EQ(tool::kExitRejected, c.status) << c.err << c.report.dump(1);
    const std::string reasons = c.report["reasons"].dump();
    EXPECT_NE(std::string::npos,
              reasons.find("channel 1 of RECEIVED carries SENT's channel 2 from"))
        << reasons;
    for (uint32_t channel : {1u, 2u}) {
        double first = 1e9;
        for (const char* kind : {"glitches", "dropouts"}) {
            for (const json& span : c.report[kind]) {
                if (span["channel"] == channel)
                    first = std::min(first, span["start_ms"].get<double>());
            }
        }
        EXPECT_NEAR(3600, first, 50) << channel;
    }
    std::vector<std::pair<uint32_t, uint32_t>> map;  // received, sent
    for (const json& stretch : c.report["channel_map"])
        map.push_back({stretch["received"], stretch["sent"]});
    const std::vector<std::pair<uint32_t, uint32_t>> swapped = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};
    EXPECT_EQ(swapped, map) << c.report["channel_map"].dump();
    // Each pass says what it chose.
    std::set<std::string> passes;
    for (const json& d : c.report["decisions"]) passes.insert(d["pass"].get<std::string>());
    for (const char* pass : {"latency search", "latency track", "channel map", "residual judge"}) {
        EXPECT_EQ(1u, passes.count(pass)) << pass << ": " << c.report["decisions"].dump(1);
    }

    Compared same = Compare(Sent(music, steps.seconds), Sent(music, steps.seconds));
    EXPECT_EQ(tool::kExitOk, same.status) << same.report.dump(1);
    EXPECT_EQ(2u, same.report["channel_map"].size()) << same.report["channel_map"].dump();
}

// SENT's two channels alike to a thousandth (a wide microphone pair's), RECEIVED's second
// carrying SENT's first from 60% on: each correlates with both within 0.001, yet one of them
// explains it bit for bit and the other only to about 30 dB.
TEST(CompareCommand, TellsWhichOfTwoNearlyAlikeChannelsIsCarried) {
    constexpr double kRate = 48000;
    constexpr size_t kFrames = 4 * 48000;
    std::vector<std::vector<float>> sent(2, std::vector<float>(kFrames));
    uint32_t state = 12345;
    auto noise = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / (1 << 24) - 0.5;
    };
    double low = 0;
    for (size_t i = 0; i < kFrames; ++i) {
        low = 0.95 * low + 0.05 * noise();
        const double x = 0.25 * noise() + 2 * low;
        sent[0][i] = static_cast<float>(x);
        sent[1][i] = static_cast<float>(x + 0.008 * noise());
    }
    std::vector<std::vector<float>> received = sent;
    const size_t from = kFrames * 6 / 10;
    std::copy(sent[0].begin() + static_cast<long>(from), sent[0].end(),
              received[1].begin() + static_cast<long>(from));
    Compared c = Compare(FloatWav(sent, kRate), FloatWav(received, kRate));
    ASSERT_EQ(tool::kExitRejected, c.status) << c.err << c.report.dump(1);
    const std::string reasons = c.report["reasons"].dump();
    EXPECT_NE(std::string::npos,
              reasons.find("channel 2 of RECEIVED carries SENT's channel 1 from"))
        << reasons;

    Compared same = Compare(FloatWav(sent, kRate), FloatWav(sent, kRate));
    EXPECT_EQ(tool::kExitOk, same.status) << same.report.dump(1);
}

// SENT's channels alike in a mono intro are alike there alone: a RECEIVED that keeps channel 1 in
// both after it has lost channel 2, and one that carries both is intact.
TEST(CompareCommand, TellsAMonoIntroFromAMonoFile) {
    Music music;
    const double rate = 48000;
    // The intro longer than the stretch the first search reads.
    const size_t frames = static_cast<size_t>(10 * rate), intro = static_cast<size_t>(4.5 * rate);
    const size_t delay = 1000;
    std::vector<std::vector<float>> sent(2, std::vector<float>(frames));
    for (size_t i = 0; i < frames; ++i) {
        sent[0][i] = static_cast<float>(music.At(0, i / rate));
        sent[1][i] = i < intro ? sent[0][i] : static_cast<float>(music.At(1, i / rate));
    }
    auto delayed = [&](std::vector<int> map) {
        std::vector<std::vector<float>> received(2, std::vector<float>(frames + 2 * delay, 0));
        for (size_t c = 0; c < 2; ++c) {
            std::copy(sent[map[c]].begin(), sent[map[c]].end(), received[c].begin() + delay);
        }
        return FloatWav(received, rate);
    };
    Compared lost = Compare(FloatWav(sent, rate), delayed({0, 0}));
    EXPECT_EQ(tool::kExitRejected, lost.status) << lost.report.dump(1);
    EXPECT_NE(std::string::npos,
              lost.report["reasons"].dump().find("SENT's channel 2 reaches no channel of RECEIVED"))
        << lost.report["reasons"].dump();
    Compared both = Compare(FloatWav(sent, rate), delayed({0, 1}));
    EXPECT_EQ(tool::kExitOk, both.status) << both.report.dump(1);
    EXPECT_TRUE(both.report["alike"].empty()) << both.report["alike"].dump();
}

// What RECEIVED leaves out is damage: a channel that carries nothing, a SENT channel no RECEIVED
// channel carries, and SENT's sound before RECEIVED starts or after it ends, unless the capture
// was meant to be a part.
TEST(CompareCommand, FindsWhatRECEIVEDLeavesOut) {
    Music music;
    struct Case {
        const char* what;
        std::vector<int> map;
        double recordedSeconds;
        std::vector<std::string> options;
        const char* reason;  // null: intact
    };
    const Case cases[] = {
        {"a dead channel", {1, 0}, -1, {}, "channel 2 of RECEIVED is dead"},
        {"mono of stereo", {1}, -1, {}, "SENT's channel 2 reaches no channel of RECEIVED"},
        {"a channel twice", {1, 1}, -1, {}, "SENT's channel 2 reaches no channel of RECEIVED"},
        {"stopped halfway", {1, 2}, 3.1234567, {}, "RECEIVED ends 3.000 s before SENT does"},
        {"stopped halfway, meant as a part", {1, 2}, 3.1234567, {"--partial"}, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Steps steps;
        steps.map = k.map;
        steps.recordedSeconds = k.recordedSeconds;
        Compared c = Compare(Sent(music, 6), Received(music, steps), k.options);
        if (k.reason == nullptr) {
            EXPECT_EQ(tool::kExitOk, c.status) << c.report.dump(1);
            continue;
        }
        EXPECT_EQ(tool::kExitRejected, c.status) << c.err << c.report.dump(1);
        std::string reasons = c.report["reasons"].dump();
        EXPECT_NE(std::string::npos, reasons.find(k.reason)) << reasons;
    }
}

// A pair compare cannot judge is status 4, apart from a damaged one (1) and an input it cannot
// read (3): a script can tell a broken bus from a broken test.
TEST(CompareCommand, SaysWhatMakesAPairImpossibleToCompare) {
    Music music;
    Steps steps;
    Bytes sent = Sent(music, 3);
    Music other;
    for (auto& tones : other.channels) {
        for (Tone& tone : tones) tone.hz *= 1.37;
    }
    Bytes silent = FloatWav({std::vector<float>(48000), std::vector<float>(48000)}, 48000);
    Bytes empty = FloatWav({std::vector<float>(), std::vector<float>()}, 48000);
    steps.latency = 2.5;
    steps.seconds = 3;
    Bytes late = Received(music, steps);
    late.resize(44 + 8 * 48000);  // a second of it, before SENT would start
    struct Case {
        const char* what;
        Bytes sent, received;
        const char* said;
        std::vector<std::string> options = {};
    };
    Music steady;
    steady.steady = true;
    Steps still;
    still.seconds = 3;
    // A capture of the tone's middle: neither its start nor its end, where its periods could be
    // counted, is in it.
    still.latency = -0.5;
    still.recordedSeconds = 2;
    fixtures::WavFields crowded;
    crowded.channels = 300;
    crowded.samples = Bytes(600 * 10, 1);
    fixtures::WavFields wide;
    wide.channels = 65;
    wide.samples = Bytes(130 * 10, 1);
    fixtures::WavFields fast;
    fast.sampleRate = 800000;
    fast.samples = Bytes(400, 1);
    fixtures::WavFields noRate;
    noRate.sampleRate = 0;
    noRate.samples = Bytes(400, 1);
    // A recorder that ran at 48 kHz and wrote 44.1 kHz in the header.
    Bytes misheaded = sent;
    auto put32 = [&](size_t at, uint32_t v) {
        for (size_t k = 0; k < 4; ++k) misheaded[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    const uint32_t blockAlign = misheaded[32] | (misheaded[33] << 8);
    put32(24, 44100);
    put32(28, 44100 * blockAlign);
    const Case cases[] = {
        {"nothing in common", sent, Sent(other, 3), "no alignment found"},
        {"a header with another rate than the recording's", sent, misheaded,
         "RECEIVED plays at another speed than its header says (about 48 000 against 44 100 Hz)"},
        {"more than 256 channels", fixtures::BuildWav(crowded), sent, "300 channels"},
        {"a rate no reader knows", sent, fixtures::BuildWav(noRate), "a sample rate of 0 Hz"},
        {"SENT silent", silent, sent, "SENT is silent"},
        {"RECEIVED silent", sent, silent, "RECEIVED is silent"},
        {"SENT empty", empty, sent, "SENT holds no samples"},
        {"RECEIVED shorter than the latency", sent, late, ""},
        {"more than 64 channels", fixtures::BuildWav(wide), sent,
         "65 channels: compare judges at most 64"},
        {"above 768 kHz", fixtures::BuildWav(fast), sent, "a sample rate of 800 000 Hz"},
        {"a reach past 2^31 samples",
         sent,
         sent,
         "searches at most 2^31",
         {"--max-latency", "50000"}},
        {"a tolerance for a latency not measured",
         Sent(steady, 3),
         Received(steady, still),
         "--max-latency-ms cannot be judged: SENT is too periodic to place",
         {"--max-latency-ms", "10"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Compared c = Compare(k.sent, k.received, k.options);
        EXPECT_EQ(tool::kExitCannotJudge, c.status) << c.report.dump(1);
        EXPECT_NE(std::string::npos, c.err.find(k.said)) << c.err;
        // A batch reads the same from the document.
        ASSERT_TRUE(c.report.is_object()) << c.err;
        EXPECT_EQ("cannot-judge", c.report["verdict"]);
        ASSERT_EQ(1u, c.report["reasons"].size());
        EXPECT_NE(std::string::npos, c.err.find(c.report["reasons"][0].get<std::string>()))
            << c.report.dump(1);
    }
}

TEST(CompareCommand, SaysWhyAnInputCannotBeReadInTheSystemsWords) {
    fixtures::TempDir dir;
    std::string there = dir.Write("sent.wav", Sent(Music(), 1));
    CommandOutcome outcome = RunInProcess(tool::CompareCommand, {there, dir.Path() + "nosuch.wav"});
    EXPECT_EQ(tool::kExitSystem, outcome.status);
    EXPECT_EQ("sonaq-host: " + dir.Path() + "nosuch.wav: No such file or directory\n", outcome.err);
}

// The round trip a user makes: SENT played through the module, the stream as the bus plays it
// written raw, and compared back: intact, with no latency, the module's byte order undone.
TEST(CompareCommand, FindsTheBusStreamOfAPlayIntact) {
    Music music;
    fixtures::WavFields fields;
    fields.sampleRate = 48000;
    for (size_t i = 0; i < 48000 * 2; ++i) {
        for (size_t c = 0; c < 2; ++c) {
            auto value = static_cast<int16_t>(std::lround(music.At(c, i / 48000.0) * 32767));
            fields.samples.push_back(static_cast<uint8_t>(value));
            fields.samples.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
        }
    }
    fixtures::TempDir dir;
    std::string sent = dir.Write("sent.wav", fixtures::BuildWav(fields));
    std::string bus = dir.Path() + "bus.raw";
    ASSERT_EQ(0, RunInProcess(tool::PlayCommand, {"--out-bus", bus, sent}).status);
    std::string svg = dir.Path() + "compare.svg";
    CommandOutcome outcome = RunInProcess(tool::CompareCommand, {"--plot", svg, sent, bus});
    EXPECT_EQ(0, outcome.status) << outcome.out << outcome.err;
    EXPECT_NE(std::string::npos, outcome.out.find("latency:  0.000 ms (0.00 samples"))
        << outcome.out;
    EXPECT_NE(std::string::npos, outcome.out.find("\nintact\n")) << outcome.out;
    Bytes picture = fixtures::ReadFile(svg);
    std::string text(picture.begin(), picture.end());
    for (const char* lane : {">sent 1<", ">recv 1<", ">sent 2<", ">recv 2<"}) {
        EXPECT_NE(std::string::npos, text.find(lane)) << lane;
    }
}

// 16-bit frames of the music, a vector per channel.
std::vector<std::vector<int16_t>> Music16(const Music& music, double seconds) {
    std::vector<std::vector<int16_t>> channels(music.channels.size());
    for (size_t c = 0; c < channels.size(); ++c) {
        for (size_t i = 0; i < static_cast<size_t>(seconds * 48000); ++i) {
            channels[c].push_back(
                static_cast<int16_t>(std::lround(music.At(c, i / 48000.0) * 32767)));
        }
    }
    return channels;
}

Bytes Wav16(const std::vector<std::vector<int16_t>>& channels) {
    fixtures::WavFields fields;
    fields.channels = static_cast<uint16_t>(channels.size());
    fields.sampleRate = 48000;
    for (size_t i = 0; i < channels[0].size(); ++i) {
        for (const auto& channel : channels) {
            fields.samples.push_back(static_cast<uint8_t>(channel[i]));
            fields.samples.push_back(static_cast<uint8_t>(static_cast<uint16_t>(channel[i]) >> 8));
        }
    }
    return fixtures::BuildWav(fields);
}

// A pair equal to the last bit at a whole-sample latency is said to be so, as cmp would, rather
// than given the SNR of the fit's rounding; a single sample a bit off is not.
TEST(CompareCommand, SaysAPairIsIdenticalSampleForSample) {
    const std::vector<std::vector<int16_t>> sent = Music16(Music(), 2);
    std::vector<std::vector<int16_t>> delayed = sent, swapped = {sent[1], sent[0]}, offByOne = sent,
                                      late = sent;
    for (auto& channel : delayed) channel.insert(channel.begin(), 480, 0);
    offByOne[1][48000 + 17] += 1;
    for (auto& channel : late) channel.erase(channel.begin(), channel.begin() + 4800);
    const std::string same =
        "channel 1 of RECEIVED carries SENT's channel 1: gain 0.00 dB, "
        "identical sample for sample\n";
    struct Case {
        const char* what;
        std::vector<std::vector<int16_t>> received;
        std::vector<std::string> lines;  // each in the report
        bool identical;
        int64_t after;
    };
    const Case cases[] = {
        {"itself",
         sent,
         {same,
          "\nidentical: RECEIVED holds SENT sample for sample, channel for channel, after 0 "
          "samples (2.000 s compared)\nintact\n"},
         true,
         0},
        {"delayed",
         delayed,
         {same,
          "\nidentical: RECEIVED holds SENT sample for sample, channel for channel, after "
          "480 samples (2.000 s compared)\n"},
         true,
         480},
        {"swapped",
         swapped,
         {"\nidentical: each RECEIVED channel holds the SENT channel it carries sample for sample, "
          "after 0 samples"},
         true,
         0},
        {"started late",
         late,
         {"channel for channel, from SENT's sample 4 800 on (1.900 s compared)\n"},
         true,
         -4800},
        {"a sample off by one",
         offByOne,
         {same, "channel 2 of RECEIVED carries SENT's channel 2: gain 0.00 dB, SNR ", "\nSNR: "},
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::TempDir dir;
        const std::string sentFile = dir.Write("sent.wav", Wav16(sent));
        const std::string receivedFile = dir.Write("received.wav", Wav16(c.received));
        CommandOutcome outcome =
            RunInProcess(tool::CompareCommand, {"--partial", sentFile, receivedFile});
        EXPECT_EQ(tool::kExitOk, outcome.status) << outcome.err;
        for (const std::string& line : c.lines) {
            EXPECT_NE(std::string::npos, outcome.out.find(line)) << line << "\n" << outcome.out;
        }
        EXPECT_EQ(c.identical, outcome.out.find("\nSNR:") == std::string::npos) << outcome.out;
        const json report = json::parse(
            RunInProcess(tool::CompareCommand, {"--json", "--partial", sentFile, receivedFile})
                .out);
        EXPECT_EQ(c.identical, report["identical"]);
        EXPECT_EQ(c.identical ? json(c.after) : json(), report["identical_after_samples"]);
        EXPECT_TRUE(report["channels"][0]["identical"]);
        EXPECT_EQ(c.identical, report["channels"][1]["identical"]);
        // No SNR asked for fails an identical pair, whose SNR is only the fit's rounding.
        EXPECT_EQ(c.identical ? tool::kExitOk : tool::kExitRejected,
                  RunInProcess(tool::CompareCommand,
                               {"--partial", "--min-snr-db", "1000", sentFile, receivedFile})
                      .status);
    }
}

// The y coordinates the solid line of the event mark titled `described` spans.
std::pair<double, double> MarkSpan(const std::string& svg, const std::string& described) {
    const size_t group = svg.find(described);
    if (group == std::string::npos) return {0, 0};
    // The faint dotted line from the label comes first, then the solid one over the lanes.
    const size_t solid = svg.find("<line x1", svg.find("stroke-dasharray=\"1,3\"", group));
    double x1, y1, x2, y2;
    if (solid == std::string::npos ||
        std::sscanf(svg.c_str() + solid, "<line x1=\"%lf\" y1=\"%lf\" x2=\"%lf\" y2=\"%lf\"", &x1,
                    &y1, &x2, &y2) != 4) {
        return {0, 0};
    }
    return {y1, y2};
}

// The picture marks an event on the lanes of its channel only, draws the latency along the file
// and the residual's level, and the event up close; --from and --to leave out what lies outside.
TEST(CompareCommand, MarksDamageInItsPicture) {
    Music music;
    Steps steps;
    steps.seconds = 3;
    steps.dropoutFrom = 1.1 + steps.latency;
    steps.dropoutTo = steps.dropoutFrom + 0.01;
    steps.dropoutChannel = 1;
    fixtures::TempDir dir;
    std::string sent = dir.Write("sent.wav", Sent(music, steps.seconds));
    std::string received = dir.Write("received.wav", Received(music, steps));
    std::string svg = dir.Path() + "compare.svg";
    CommandOutcome outcome = RunInProcess(tool::CompareCommand, {"--plot", svg, sent, received});
    EXPECT_EQ(1, outcome.status) << outcome.out;
    Bytes picture = fixtures::ReadFile(svg);
    std::string text(picture.begin(), picture.end());
    EXPECT_NE(std::string::npos, text.find(">dropout, recv 2<")) << text.substr(0, 3000);
    EXPECT_EQ(std::string::npos, text.find(">dropout, recv 1<"));
    // Lanes are sent 1, recv 1, sent 2, recv 2, each 110 high with 16 between: the mark covers
    // the last two alone.
    const auto [top, bottom] = MarkSpan(text, "dropout in RECEIVED&apos;s channel 2, ");
    const size_t lanes = text.find(">sent 1<");
    ASSERT_NE(std::string::npos, lanes);
    EXPECT_NEAR(bottom - top, 2 * 110 + 16, 0.5);
    EXPECT_GT(top, 2 * (110 + 16) - 1);
    for (const char* part : {"class=\"track\"", "class=\"level\"", "class=\"close-ups\"",
                             "dropout in recv 2 at 1100.0 ms"}) {
        EXPECT_NE(std::string::npos, text.find(part)) << part;
    }
    // A window after the dropout shows neither its mark nor its close-up.
    outcome = RunInProcess(tool::CompareCommand,
                           {"--plot", svg, "--from", "1.5", "--to", "2.5", sent, received});
    EXPECT_EQ(1, outcome.status) << outcome.err;
    picture = fixtures::ReadFile(svg);
    text.assign(picture.begin(), picture.end());
    EXPECT_EQ(std::string::npos, text.find(">dropout, recv 2<"));
    EXPECT_EQ(std::string::npos, text.find("class=\"close-ups\""));
    EXPECT_NE(std::string::npos, text.find("class=\"track\""));
    outcome = RunInProcess(tool::CompareCommand,
                           {"--plot", svg, "--from", "2", "--to", "1", sent, received});
    EXPECT_EQ(tool::kExitUsage, outcome.status);
}

// A bit-exact copy of a steady sine, at any frequency, delayed or not, is intact with nothing
// reported, and placed to the sample by where it starts and ends.
TEST(CompareCommand, FindsACopyOfASteadySineIntact) {
    for (double hz : {440.0, 997.0, 1000.0, 3000.0}) {
        for (double delay : {0.0, 0.0123}) {
            SCOPED_TRACE(testing::Message() << hz << " Hz, delayed " << delay << " s");
            std::vector<std::vector<float>> sent(2, std::vector<float>(4 * 48000));
            for (size_t n = 0; n < sent[0].size(); ++n) {
                sent[0][n] = sent[1][n] =
                    static_cast<float>(0.5 * std::sin(2 * kPi * hz * n / 48000));
            }
            std::vector<std::vector<float>> received = sent;
            const size_t pad = static_cast<size_t>(delay * 48000);
            for (std::vector<float>& channel : received) channel.insert(channel.begin(), pad, 0.0f);
            Compared c = Compare(FloatWav(sent, 48000), FloatWav(received, 48000));
            EXPECT_EQ(tool::kExitOk, c.status) << c.err << c.report.dump(1);
            EXPECT_EQ("intact", c.report["verdict"]);
            EXPECT_TRUE(c.report["dropouts"].empty());
            EXPECT_TRUE(c.report["glitches"].empty());
            EXPECT_FALSE(c.report["ambiguous"]);
            EXPECT_EQ(static_cast<double>(pad), c.report["latency_samples"].get<double>());
        }
    }
}

// Only where neither its start nor its end is in RECEIVED is a steady tone's latency unknown.
TEST(CompareCommand, CallsTheLatencyOfASteadyToneAmbiguous) {
    Music music;
    music.steady = true;
    Steps steps;
    steps.seconds = 3;
    steps.latency = -0.5;
    steps.recordedSeconds = 2;
    Compared c = Compare(Sent(music, steps.seconds), Received(music, steps));
    EXPECT_TRUE(c.report["ambiguous"]) << c.err << c.report.dump(1);
    EXPECT_TRUE(c.report["latency_ms"].is_null());
    EXPECT_TRUE(c.report["drift_ppm"].is_null());
}

// A sequence of pure tones, each placed in the track a period off the last after a stretch is
// lost or played twice, so that the step once seemed a fraction of its size: the jump is found
// whole, at its place.
TEST(CompareCommand, FindsAJumpWithinASequenceOfPureTones) {
    constexpr double kRate = 48000;
    constexpr size_t kNote = 8640, kGap = 3360, kFade = 240, kDelay = 1008, kAt = 241392;
    std::vector<float> sent;
    const double notes[] = {523, 659, 784, 1047, 440, 349, 2093, 880, 1319, 587, 698, 1568};
    for (int k = 0; k < 48; ++k) {
        const double hz = notes[k % 12];
        for (size_t i = 0; i < kNote; ++i) {
            const double fade = std::min(
                {1.0, static_cast<double>(i) / kFade, static_cast<double>(kNote - i) / kFade});
            sent.push_back(static_cast<float>(0.5 * fade * std::sin(2 * kPi * hz * i / kRate)));
        }
        sent.insert(sent.end(), kGap, 0.0f);
    }
    for (bool lost : {true, false}) {
        SCOPED_TRACE(lost ? "lost" : "played twice");
        std::vector<float> received(kDelay, 0.0f);
        received.insert(received.end(), sent.begin(), sent.begin() + kAt);
        if (lost) {
            received.insert(received.end(), sent.begin() + kAt + 256, sent.end());
        } else {
            received.insert(received.end(), sent.begin() + kAt - 256, sent.end());
        }
        Compared c = Compare(FloatWav({sent, sent}, kRate), FloatWav({received, received}, kRate));
        ASSERT_EQ(1u, c.report["timeline"].size()) << c.err << c.report.dump(1);
        const json& jump = c.report["timeline"][0];
        EXPECT_EQ(lost ? "skip" : "repeat", jump["kind"]);
        EXPECT_NEAR(256, jump["frames"].get<double>(), 1);
        EXPECT_NEAR(1000.0 * kAt / kRate, jump["start_ms"].get<double>(), 1);
        EXPECT_TRUE(c.report["dropouts"].empty() && c.report["glitches"].empty())
            << c.report.dump(1);
    }
}

}  // namespace
