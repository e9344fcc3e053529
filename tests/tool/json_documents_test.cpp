// The JSON documents of play, fix, run and bench, as a batch reads them: each parses, and says what
// the text says.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fixture_files.h"
#include "tool_test_support.h"
#include "wav_builder.h"

namespace {

using nlohmann::json;

std::string PlainWav(fixtures::TempDir& dir, const char* name) {
    fixtures::WavFields fields;
    // 4800 frames of 2 channels at 2 bytes a sample make 19200 bytes of audio. The tests below
    // expect these numbers as "bytes" and "frames", so a change here must be carried over to them.
    fields.samples = fixtures::Sine16(4800, 2, 0.5);
    return dir.Write(name, fixtures::BuildWav(fields));
}

TEST(JsonDocuments, PlayGivesTheTimelineAndTheRateTheScriptChose) {
    fixtures::TempDir dir;
    std::string file = PlainWav(dir, "tone.wav");
    CommandOutcome played = RunInProcess(tool::PlayCommand, {"--json", file});
    ASSERT_EQ(tool::kExitOk, played.status) << played.err;
    // parse throws on anything but one whole JSON value, which fails the test: with --json, no
    // other text may stand in the output.
    json document = json::parse(played.out);
    EXPECT_TRUE(document["accepted"]);
    // The entry's text is the event alone, without the time that the plain output prints in front
    // of it.
    EXPECT_EQ("state 1  (opened) " + file, document["timeline"][0]["text"]);
    EXPECT_EQ(19200u, document["bytes"]);
    EXPECT_TRUE(document["sample_freq"].is_null());

    // The trap a script falls into: 48000 selects 44.1 kHz, and the module says the rate is wrong.
    CommandOutcome trapped = RunInProcess(tool::PlayCommand, {"--sample-freq", "48000", file});
    EXPECT_EQ(0u, trapped.out.find("SonaqSetSampleFreq(48000): the module checks WAV files against "
                                   "44 100 Hz"))
        << trapped.out;
    EXPECT_NE(std::string::npos, trapped.out.find("doesn't fit to sample rate")) << trapped.out;
    // The option's value selects a rate and isn't one itself: 1 makes the module check WAV files
    // against 48000 Hz, where 48000 above gave 44 100 Hz.
    json chosen =
        json::parse(RunInProcess(tool::PlayCommand, {"--json", "--sample-freq", "1", file}).out);
    EXPECT_EQ(48000, chosen["sample_freq"]["checks_wav_at_hz"]);
}

TEST(JsonDocuments, FixGivesEachFileAndTheBatch) {
    fixtures::TempDir dir;
    std::string good = PlainWav(dir, "good.wav");
    // Forty bytes of value 1 carry no header of a known format, so this file is refused while the
    // good one beside it still plays.
    std::string bad = dir.Write("bad.wav", fixtures::Bytes(40, 1));
    CommandOutcome fixed =
        RunInProcess(tool::FixCommand, {"--json", "--out-dir", dir.Path() + "out", good, bad});
    // One refused file is enough to make the whole batch's status a rejection.
    EXPECT_EQ(tool::kExitRejected, fixed.status);
    json document = json::parse(fixed.out);
    ASSERT_EQ(2u, document["files"].size());
    EXPECT_EQ("plays", document["files"][0]["verdict"]);
    EXPECT_EQ(4800u, document["files"][0]["frames"]);
    EXPECT_EQ(1, document["files"][1]["status"]);
    EXPECT_FALSE(document["files"][1]["written"]);
    // The reason is taken out as a string first, since find on a json value looks up a key and not
    // a part of the text.
    EXPECT_NE(std::string::npos, document["files"][1]["reason"].get<std::string>().find(
                                     "not a WAV, AIFF, AU, W64 or CAF"));
    EXPECT_EQ(1u, document["summary"]["playing"]);
}

TEST(JsonDocuments, RunGivesEachStepAndWhereItFailed) {
    fixtures::TempDir dir;
    // Six lines make six steps. The last expects b.raw although a.raw was set, so it's the one
    // that fails.
    const std::string text =
        "write a.raw raw 10\nbind stream\nbind script\ncall SonaqSetDefaultPath $DIR\n"
        "call SonaqSetFile a.raw\nexpect OnSonaqState 1 b.raw\n";
    std::string scenario = dir.Write("s.scn", fixtures::Bytes(text.begin(), text.end()));
    CommandOutcome ran = RunInProcess(tool::RunCommand, {"--json", scenario});
    EXPECT_EQ(tool::kExitRejected, ran.status);
    json document = json::parse(ran.out);
    EXPECT_FALSE(document["passed"]);
    const json& steps = document["steps"];
    ASSERT_EQ(6u, steps.size()) << ran.out;
    EXPECT_TRUE(steps[0]["passed"]);
    EXPECT_TRUE(steps[0]["failure"].is_null());
    EXPECT_EQ("expect", steps[5]["verb"]);
    EXPECT_EQ("OnSonaqState 1 b.raw", steps[5]["words"]);
    EXPECT_FALSE(steps[5]["passed"]);
    EXPECT_EQ(0u, steps[5]["failure"].get<std::string>().find(scenario + ":6: ")) << ran.out;
}

TEST(JsonDocuments, BenchGivesItsFigures) {
    fixtures::TempDir dir;
    std::string file = dir.Write("a.raw", fixtures::Ramp(40000));
    CommandOutcome benched = RunInProcess(tool::BenchCommand, {"--json", file});
    ASSERT_EQ(tool::kExitOk, benched.status) << benched.err;
    json document = json::parse(benched.out);
    EXPECT_EQ(40000u, document["bytes"]);
    // The speed depends on the machine, so the test asks only that it is above zero.
    EXPECT_GT(document["mb_per_s"].get<double>(), 0);
}

}  // namespace
