#include <filesystem>
#include <nlohmann/json.hpp>

#include "fixture_files.h"
#include "module_texts.h"
#include "tool_test_support.h"

namespace {

using fixtures::Bytes;
using fixtures::Ramp;
using nlohmann::json;

CommandOutcome Play(const std::vector<std::string>& arguments) {
    return RunInProcess(tool::PlayCommand, arguments);
}

TEST(PlayCommand, LoopsAFileForTheSecondsAskedAndWritesTheStream) {
    fixtures::TempDir dir;
    std::string file = dir.Write("loop.raw", Ramp(1000));
    // 0.01 s at 48 kHz and 4 bytes per frame is 1920 bytes: eight buffers of 256.
    CommandOutcome outcome = Play({"--repeat", "--seconds", "0.01", "--buffer-bytes", "256",
                                   "--out", dir.Path() + "out.raw", file});
    EXPECT_EQ(tool::kExitOk, outcome.status) << outcome.err;
    // Whole buffers are played, so the run overshoots the 0.01 s asked: 8 x 256 = 2048 bytes are
    // 512 frames, or 0.0107 s, printed as 0.011.
    EXPECT_EQ(
        (std::vector<std::string>{
            "     0.000 s  state 1  (opened) " + file, "     0.011 s  state 0  (closed) " + file,
            "8 buffers, 2 048 bytes, 0.011 s of audio (48 000 Hz, 4 bytes per frame)"}),
        outcome.OutLines());
    // The file restarts inside a buffer with no padding: two full passes of 1000 bytes, then the
    // first 48 bytes of a third.
    EXPECT_EQ(fixtures::Repeated(Ramp(1000), 2048), fixtures::ReadFile(dir.Path() + "out.raw"));
}

TEST(PlayCommand, PlaysTheNextFileAfterTheFirstAndStopsWhenBothEnded) {
    fixtures::TempDir dir;
    dir.Write("a.raw", Ramp(300));
    dir.Write("b.raw", Ramp(200, 17));
    CommandOutcome outcome = Play({"--dir", dir.Path(), "--next", "b.raw", "--buffer-bytes", "128",
                                   "--out", dir.Path() + "out.raw", "a.raw"});
    EXPECT_EQ(tool::kExitOk, outcome.status) << outcome.err;
    Bytes expected = Ramp(300);
    Bytes second = Ramp(200, 17);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(expected, fixtures::ReadFile(dir.Path() + "out.raw"));
    std::vector<std::string> lines = outcome.OutLines();
    ASSERT_EQ(8u, lines.size()) << outcome.out;
    EXPECT_EQ("     0.000 s  state 1  (opened) a.raw", lines[0]);
    // a.raw ends in the third buffer, and b.raw opens with the fourth: 3 x 128 = 384 bytes are 96
    // frames, 0.002 s at 48 kHz.
    EXPECT_EQ("     0.002 s  state 1  (opened) b.raw", lines[3]);
    // Running out of files is the normal end here: the module reports error 1, but the command
    // still returns kExitOk.
    EXPECT_EQ("     0.003 s  error 1  (no file to stream)", lines[6]);
}

// As the bus plays it: where a file ends inside a buffer, the rest of that buffer is silence,
// and the next file starts in the buffer after it.
TEST(PlayCommand, WritesTheStreamAsTheBusPlaysIt) {
    fixtures::TempDir dir;
    dir.Write("a.raw", Ramp(300));
    dir.Write("b.raw", Ramp(200, 17));
    CommandOutcome outcome =
        Play({"--dir", dir.Path(), "--next", "b.raw", "--buffer-bytes", "128", "--out-bus",
              dir.Path() + "bus.raw", "--out", dir.Path() + "out.raw", "a.raw"});
    EXPECT_EQ(tool::kExitOk, outcome.status) << outcome.err;
    // The 300 bytes fill two buffers of 128 and 44 bytes of a third, so 84 zero bytes follow
    // before b.raw begins at 384.
    Bytes expected = Ramp(300);
    expected.resize(384, 0);  // three buffers, the last 44 bytes short
    Bytes second = Ramp(200, 17);
    expected.insert(expected.end(), second.begin(), second.end());
    // The 200 bytes of b.raw take two more buffers, 256 bytes, of which the last 56 are silence.
    expected.resize(384 + 256, 0);
    EXPECT_EQ(expected, fixtures::ReadFile(dir.Path() + "bus.raw"));
    Bytes handedBack = fixtures::ReadFile(dir.Path() + "out.raw");
    // In the same run --out leaves the silence out: 300 + 200 bytes, against 640 for --out-bus.
    EXPECT_EQ(500u, handedBack.size());
}

TEST(PlayCommand, WritesAWavFileEqualToTheSourceAndTheSwappedStream) {
    fixtures::TempDir dir;
    fixtures::WavFields fields;
    fields.samples = Ramp(4000);
    std::string file = dir.Write("tone.wav", fixtures::BuildWav(fields));
    CommandOutcome outcome = Play({"--buffer-bytes", "334", "--out", dir.Path() + "out.raw",
                                   "--out-wav", dir.Path() + "out.wav", file});
    EXPECT_EQ(tool::kExitOk, outcome.status) << outcome.err;
    // The raw stream holds each 16-bit sample with its two bytes swapped against the WAV file. The
    // buffer size of 334 does not divide 4000, so the last buffer is filled only in part.
    EXPECT_EQ(fixtures::PairSwapped(Ramp(4000)), fixtures::ReadFile(dir.Path() + "out.raw"));
    // The WAV output has the byte order turned back, and its header must match the source too,
    // since whole files are compared.
    EXPECT_EQ(fixtures::BuildWav(fields), fixtures::ReadFile(dir.Path() + "out.wav"));
}

TEST(PlayCommand, FailsWithTheModulesTextForARejectedOrMissingFile) {
    fixtures::TempDir dir;
    fixtures::WavFields fields;
    fields.formatTag = 3;
    std::string rejected = dir.Write("float.wav", fixtures::BuildWav(fields));
    // Nothing streamed, so no output is made of it, and one of an earlier run stays as it was.
    const std::string earlier = dir.Write("earlier.raw", Ramp(7));
    const std::string wav = dir.Path() + "out.wav";
    CommandOutcome outcome = Play({"--out", earlier, "--out-wav", wav, rejected});
    EXPECT_EQ(tool::kExitRejected, outcome.status);
    EXPECT_NE(std::string::npos, outcome.err.find(texts::kFmtChunk)) << outcome.err;
    EXPECT_NE(std::string::npos,
              outcome.err.find("sonaq-host: " + wav +
                               ": not written: the module opened no file, so nothing streamed\n"))
        << outcome.err;
    EXPECT_EQ(Ramp(7), fixtures::ReadFile(earlier));
    EXPECT_FALSE(std::filesystem::exists(wav));

    // A missing file is refused before the module is asked, in the system's words...
    const std::string missing = dir.Path() + "missing.raw";
    outcome = Play({missing});
    EXPECT_EQ(tool::kExitSystem, outcome.status);
    EXPECT_EQ("sonaq-host: " + missing + ": No such file or directory\n", outcome.err);
    // ... unless the user means a pipe: then the module says it.
    outcome = Play({"--pipe", missing});
    EXPECT_EQ(tool::kExitRejected, outcome.status);
    EXPECT_NE(std::string::npos, outcome.err.find("error 2  (cannot open or rejected)"))
        << outcome.err;
}

// The module swaps a WAV file's bytes in pairs from each buffer's start: an odd buffer length
// plays it out of step, which is said; a raw file's bytes go as they are, and nothing is said.
TEST(PlayCommand, WarnsOfAnOddBufferThatPlaysAWavFileOutOfStep) {
    fixtures::TempDir dir;
    fixtures::WavFields fields;
    fields.samples = Ramp(4000);
    const std::string wav = dir.Write("tone.wav", fixtures::BuildWav(fields));
    const std::string raw = dir.Write("tone.raw", Ramp(4000));
    const std::string warning =
        "sonaq-host: warning: --buffer-bytes 333 is odd: the module swaps a WAV file's bytes in "
        "pairs from each buffer's start and leaves the last byte as it is, so the bus gets a click "
        "up to full scale where each buffer ends, and every second buffer a byte out of step, "
        "each of its samples made of the bytes of two others (in stereo, of the other channel); "
        "an even size such as 334 plays the file as it is\n";
    struct Case {
        std::string file;
        std::vector<std::string> options;
        std::string err;
        bool asIs;  // the bus gets the samples as an even buffer plays them
    };
    for (const Case& c : {Case{wav, {"--buffer-bytes", "333"}, warning, false},
                          Case{raw, {"--buffer-bytes", "333"}, "", true},
                          // The next file is one, after the first has played as it is.
                          Case{raw, {"--buffer-bytes", "333", "--next", wav}, warning, true},
                          Case{wav, {"--buffer-bytes", "334"}, "", true}}) {
        SCOPED_TRACE(c.file + " " + c.options[1]);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--out-bus", dir.Path() + "bus.raw", c.file});
        CommandOutcome outcome = Play(arguments);
        EXPECT_EQ(tool::kExitOk, outcome.status);
        EXPECT_EQ(c.err, outcome.err);
        Bytes bus = fixtures::ReadFile(dir.Path() + "bus.raw");
        bus.resize(4000);
        const Bytes asPlayed = c.file == wav ? fixtures::PairSwapped(Ramp(4000)) : Ramp(4000);
        EXPECT_EQ(c.asIs, bus == asPlayed);
    }
    json document = json::parse(Play({"--json", "--buffer-bytes", "333", wav}).out);
    EXPECT_EQ(json::array({warning.substr(21, warning.size() - 22)}), document["warnings"]);
}

// One command line, the status it must end with, and a fragment that its error text must contain.
struct UsageCase {
    std::vector<std::string> arguments;
    int status;
    const char* message;
};

TEST(PlayCommand, RefusesABadCommandLine) {
    for (const UsageCase& c : {
             UsageCase{{"--repeat", "a.raw"}, tool::kExitUsage, "say for how long with --seconds"},
             UsageCase{{"--rate", "44000", "a.raw"}, tool::kExitUsage, "--rate takes"},
             UsageCase{{"--buffer-bytes", "0", "a.raw"}, tool::kExitUsage, "--buffer-bytes"},
             UsageCase{{"--speed", "2", "a.raw"}, tool::kExitUsage, "unknown option --speed"},
             UsageCase{{}, tool::kExitUsage, "play takes one file"},
             UsageCase{{"--out"}, tool::kExitUsage, "--out needs a value"},
             UsageCase{{"-"}, tool::kExitUsage, "'-' names no file: sonaq-host reads no standard"},
             UsageCase{{"--out-wav", "-", "a.raw"},
                       tool::kExitUsage,
                       "--out-wav '-' names no file: sonaq-host reads no standard input and "
                       "writes no standard output; for a file called '-', write ./-"},
             UsageCase{{"--next", "-", "a.raw"}, tool::kExitUsage, "--next '-' names no file"},
             UsageCase{
                 {"--module", "no-such-module", "--pipe", "a.raw"}, tool::kExitSystem, "no-such"},
         }) {
        CommandOutcome outcome = Play(c.arguments);
        EXPECT_EQ(c.status, outcome.status) << c.message;
        EXPECT_NE(std::string::npos, outcome.err.find(c.message))
            << c.message << ": " << outcome.err;
    }
}

}  // namespace

namespace {

// The outputs are made only once the module is loaded: a module that cannot be loaded leaves a
// file of an earlier run as it was.
TEST(PlayCommand, AModuleThatCannotBeLoadedLeavesTheOutputsAlone) {
    fixtures::TempDir dir;
    // The input has to exist: a missing one also ends in kExitSystem, and the test would pass
    // without trying the module.
    std::string file = dir.Write("a.raw", Ramp(100));
    std::string out = dir.Write("out.raw", Ramp(7));
    CommandOutcome outcome = Play({"--module", dir.Path() + "none.so", "--out", out, "--out-wav",
                                   dir.Path() + "o.wav", file});
    EXPECT_EQ(tool::kExitSystem, outcome.status);
    EXPECT_EQ(Ramp(7), fixtures::ReadFile(out));
    // Even a WAV file without samples has a header, so an empty read means that none was written.
    EXPECT_TRUE(fixtures::ReadFile(dir.Path() + "o.wav").empty()) << "no WAV file was made";
}

}  // namespace
