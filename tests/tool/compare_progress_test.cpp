// What compare tells of its progress: each pass by name, in order, from 0 to the whole of it, and
// the line a terminal shows of that.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "compare/comparison.h"
#include "compare/recording.h"
#include "fixture_files.h"
#include "signal/probe_signal.h"
#include "util/progress_line.h"
#include "wav_builder.h"

namespace {

using fixtures::Bytes;

// The probe, and RECEIVED as the probe delayed by `delayFrames`.
Bytes ProbeWav(uint64_t delayFrames) {
    tool::ProbeSignal probe(48000, 2, 4);
    std::vector<int16_t> frames(2 * delayFrames, 0), more;
    probe.Next(probe.Frames(), more);
    frames.insert(frames.end(), more.begin(), more.end());
    fixtures::WavFields fields;
    fields.samples.resize(frames.size() * 2);
    std::memcpy(fields.samples.data(), frames.data(), fields.samples.size());
    return fixtures::BuildWav(fields);
}

TEST(CompareProgress, TellsEachPassInOrderFromNoneToAll) {
    fixtures::TempDir dir;
    tool::Recording sent, received;
    std::string why;
    ASSERT_TRUE(sent.Open(dir.Write("sent.wav", ProbeWav(0)), 48000, 2, why)) << why;
    ASSERT_TRUE(received.Open(dir.Write("received.wav", ProbeWav(1234)), 48000, 2, why)) << why;
    struct Told {
        std::string pass;
        double done;
    };
    std::vector<Told> told;
    tool::CompareSettings settings;
    settings.progress = [&](const char* pass, double done) { told.push_back({pass, done}); };
    const tool::Comparison c = tool::Compare(sent, received, settings);
    ASSERT_TRUE(c.aligned) << c.problem;
    // Each pass once, its part done never going back, and whole at its end.
    std::vector<std::string> passes;
    for (size_t i = 0; i < told.size(); ++i) {
        ASSERT_GE(told[i].done, 0);
        ASSERT_LE(told[i].done, 1);
        if (passes.empty() || passes.back() != told[i].pass) {
            if (!passes.empty()) {
                EXPECT_DOUBLE_EQ(told[i - 1].done, 1) << passes.back();
            }
            passes.push_back(told[i].pass);
            continue;
        }
        EXPECT_GE(told[i].done, told[i - 1].done) << told[i].pass;
    }
    // The judge reads again only where a block may stand out of the level around it.
    if (!passes.empty() && passes.back() == "judging where damage may stand") passes.pop_back();
    EXPECT_EQ(passes,
              (std::vector<std::string>{"searching for the latency", "following the latency",
                                        "fitting the response", "judging"}));
}

TEST(CompareProgress, ShowsALineOnATerminalOnlyAndClearsIt) {
    std::ostringstream terminal, file;
    tool::ProgressLine shown(terminal, true), hidden(file, false);
    // The line is rewritten at most a few times a second, and not at all in the first moment.
    for (tool::ProgressLine* line : {&shown, &hidden}) line->Show("  compare: judging, 10 %");
    EXPECT_EQ(terminal.str(), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    for (tool::ProgressLine* line : {&shown, &hidden}) line->Show("  compare: judging, 100 %");
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    for (tool::ProgressLine* line : {&shown, &hidden}) line->Show("  compare: drawing, 0 %");
    for (tool::ProgressLine* line : {&shown, &hidden}) line->Clear();
    // A shorter line covers what the longer one left; clearing leaves the cursor where it began.
    EXPECT_EQ(terminal.str(), "\r  compare: judging, 100 %\r  compare: drawing, 0 %  \r" +
                                  std::string(25, ' ') + "\r");
    EXPECT_EQ(file.str(), "");
}

}  // namespace
