/*
 * Runs the probe command and the compare command in process and judges them by exit status, file
 * contents and JSON report. One test has the probe written to a file, checks its size, then builds
 * the same signal directly to find each channel's marker, and tries arguments that must be
 * refused. The other makes the probe in memory, alters a copy as a bus would, writes both as WAV
 * files and expects compare to report the planted fault and nothing else.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "fixture_files.h"
#include "signal/probe_signal.h"
#include "tool_test_support.h"
#include "wav_builder.h"

namespace {

using fixtures::Bytes;
using nlohmann::json;

// The fault positions below are written with a literal 48000, so their expected milliseconds hold
// only at this rate.
constexpr double kRate = 48000;
constexpr uint32_t kChannels = 2;
// Long enough to hold every fault below, the latest at 5.3 s.
constexpr double kSeconds = 6;

// The probe's frames, channel by channel.
std::vector<std::vector<int>> Probe() {
    tool::ProbeSignal probe(kRate, kChannels, kSeconds);
    std::vector<int16_t> frames;
    probe.Next(static_cast<size_t>(probe.Frames()), frames);
    // Samples are widened to int, so that negating -32768 or adding a click cannot overflow before
    // they are packed again.
    std::vector<std::vector<int>> channels(kChannels);
    for (size_t i = 0; i < frames.size(); ++i) channels[i % kChannels].push_back(frames[i]);
    return channels;
}

// Interleaves the channels as 16-bit little-endian samples: -2 becomes FE FF. Needs at least one
// channel, and all as long as the first, whose length sets the loop; only the low 16 bits of a
// value are kept.
Bytes Wav(const std::vector<std::vector<int>>& channels) {
    fixtures::WavFields fields;
    fields.channels = static_cast<uint16_t>(channels.size());
    fields.sampleRate = static_cast<uint32_t>(kRate);
    for (size_t i = 0; i < channels[0].size(); ++i) {
        for (const auto& channel : channels) {
            const int v = channel[i];
            fields.samples.push_back(static_cast<uint8_t>(v & 0xFF));
            fields.samples.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        }
    }
    return fixtures::BuildWav(fields);
}

TEST(ProbeCommand, WritesTheSignalAsAsked) {
    fixtures::TempDir dir;
    const std::string path = dir.Path() + "probe.wav";
    CommandOutcome made =
        RunInProcess(tool::ProbeCommand, {"--seconds", "4", "--channels", "3", path});
    ASSERT_EQ(tool::kExitOk, made.status) << made.err;
    // The header's 44 bytes and 1,152,000 of samples: 4 s of three channels at two bytes each.
    EXPECT_EQ(44u + 4 * 48000 * 3 * 2, fixtures::ReadFile(path).size());
    // Every channel's marker in its own slot, positive; nothing else then.
    tool::ProbeSignal probe(kRate, 3, 4);
    std::vector<int16_t> frames;
    probe.Next(static_cast<size_t>(probe.Frames()), frames);
    for (uint32_t c = 0; c < 3; ++c) {
        // Half a millisecond, or 24 frames, past the marker's start, so that the sample read lies
        // inside it.
        const size_t at = static_cast<size_t>((probe.MarkerAt(c) + 0.0005) * kRate);
        for (uint32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(k == c, frames[at * 3 + k] > 16000) << "marker " << c << ", channel " << k;
        }
    }
    const struct {
        std::vector<std::string> arguments;
        int status;
    } refused[] = {
        {{"--seconds", "2", path}, tool::kExitUsage},
        // 64 markers take 3.2 s before the programme's second and the sweep's.
        {{"--seconds", "5", "--channels", "64", path}, tool::kExitUsage},
        {{"--rate", "32000", path}, tool::kExitUsage},
        {{"--channels", "65", path}, tool::kExitUsage},
        {{}, tool::kExitUsage},
        {{"-"}, tool::kExitUsage},
        {{dir.Path() + "no-such-folder/probe.wav"}, tool::kExitSystem},
    };
    for (const auto& k : refused) {
        EXPECT_EQ(k.status, RunInProcess(tool::ProbeCommand, k.arguments).status);
    }
}

// compare finds the probe through a bus that delays it, swaps and inverts its channels, and
// places each fault in it at its smallest size, with nothing else reported.
TEST(ProbeCommand, ShowsCompareEachFaultAtItsSmallest) {
    const std::vector<std::vector<int>> sent = Probe();
    constexpr size_t kDelay = 590;
    struct Case {
        const char* what;
        std::function<void(std::vector<std::vector<int>>&)> fault;
        const char* kind;  // of the one event it leaves; null for none
        double atMs;
        double size;  // ms, or frames for a skip
    };
    const Case cases[] = {
        {"a copy", [](auto&) {}, nullptr, 0, 0},
        {"a dropout of 1 ms",
         [](auto& r) {
             // 48 frames are 1 ms, silenced in both channels from frame 144000, which is 3000 ms.
             for (auto& c : r) std::fill(c.begin() + 3 * 48000, c.begin() + 3 * 48000 + 48, 0);
         },
         "dropout", 3000, 1},
        {"a click of 0.05 in the sweep",
         [](auto& r) { r[0][static_cast<size_t>(5.3 * 48000)] += 1638; }, "click", 5300, 0},
        {"64 frames lost",
         [](auto& r) {
             // Erased from both channels alike, so they stay equally long and all that follows
             // comes 64 frames early.
             for (auto& c : r) c.erase(c.begin() + 2 * 48000, c.begin() + 2 * 48000 + 64);
         },
         "skip", 2000, 64},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Swapped, the second inverted, delayed; the fault in SENT's time.
        std::vector<std::vector<int>> received = {sent[1], sent[0]};
        // Negating -32768 gives 32768, which 16 bits cannot hold, so it is limited to 32767.
        for (int& v : received[1]) v = std::max(-32768, std::min(32767, -v));
        k.fault(received);
        for (auto& c : received) {
            // The delay goes in after the fault, so the fault's indices still count from SENT's
            // first frame.
            c.insert(c.begin(), kDelay, 0);
            c.resize(c.size() + 9600, 0);
        }
        fixtures::TempDir dir;
        CommandOutcome c = RunInProcess(
            tool::CompareCommand,
            {"--json", dir.Write("sent.wav", Wav(sent)), dir.Write("received.wav", Wav(received))});
        // Without exceptions, output that is not JSON gives a discarded value, and the next check
        // fails showing the command's error text.
        const json report = json::parse(c.out, nullptr, false);
        ASSERT_TRUE(report.is_object()) << c.err;
        ASSERT_TRUE(report["latency_samples"].is_number()) << report.dump(1);
        EXPECT_EQ(static_cast<double>(kDelay), report["latency_samples"].get<double>());
        // The report numbers channels from 1: received channel 0 carries the second one sent.
        EXPECT_EQ(2, report["channels"][0]["sent"]);
        EXPECT_FALSE(report["channels"][0]["inverted"]);
        EXPECT_EQ(1, report["channels"][1]["sent"]);
        EXPECT_TRUE(report["channels"][1]["inverted"]);
        // Gathered from all three lists, so an event of an unexpected kind fails the case wherever
        // it is listed.
        std::vector<json> events;
        for (const char* key : {"dropouts", "glitches", "timeline"}) {
            for (const json& e : report[key]) events.push_back(e);
        }
        if (k.kind == nullptr) {
            EXPECT_EQ(tool::kExitOk, c.status) << report.dump(1);
            EXPECT_TRUE(events.empty()) << report.dump(1);
            continue;
        }
        EXPECT_EQ(tool::kExitRejected, c.status);
        // A fault in every channel is an event in each.
        ASSERT_FALSE(events.empty()) << report.dump(1);
        for (const json& e : events) {
            EXPECT_EQ(k.kind, e["kind"]) << report.dump(1);
            // Times are SENT's: the dropout is expected at 3000 ms, not some 12.3 ms later, where
            // the delay puts it in the received file.
            EXPECT_NEAR(k.atMs, e["start_ms"].get<double>(), 0.5);
            if (std::string(k.kind) == "skip") {
                EXPECT_NEAR(k.size, e["frames"].get<double>(), 1);
            } else if (std::string(k.kind) == "dropout") {
                EXPECT_NEAR(k.size, e["length_ms"].get<double>(), 1);
            }
        }
    }
}

}  // namespace
