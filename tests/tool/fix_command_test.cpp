/*
 * Runs the fix command in this process on audio files built in memory and saved in a temporary
 * directory, then checks its exit status, its messages and the bytes it leaves on disk. Expected
 * outputs come from Plain(), which uses the same WAV builder as the inputs, so whole files are
 * compared, header included. Conversions are driven by a table that pairs raw input samples with
 * 16-bit results worked out by hand. The failure tests compare inputs, old outputs and directory
 * listings to show that a refused run changed nothing.
 */
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

#include "fixture_files.h"
#include "tool_test_support.h"
#include "util/text_format.h"
#include "wav_builder.h"

namespace {

using fixtures::Bytes;
using fixtures::ChunkBytes;
using fixtures::WavFields;

CommandOutcome Fix(const std::vector<std::string>& arguments) {
    return RunInProcess(tool::FixCommand, arguments);
}

// The sine is built on the first call and shared by reference from then on. Sine() copies it into
// its fields, so a case may append to f.samples without changing what Plain() expects.
const Bytes& Samples() {
    static const Bytes samples = fixtures::Sine16(480, 2, 0.7);
    return samples;
}

// The file fix must write for these 16-bit stereo samples: a plain header and nothing else.
Bytes Plain(const Bytes& samples = Samples(), uint16_t channels = 2, uint32_t rate = 48000) {
    // Fields not set here keep the WavFields defaults, so changing a default changes the inputs
    // and the expected output together.
    WavFields fields;
    fields.samples = samples;
    fields.channels = channels;
    fields.sampleRate = rate;
    return fixtures::BuildWav(fields);
}

// Stereo 48 kHz fields around the sine.
WavFields Sine() {
    WavFields fields;
    fields.samples = Samples();
    return fields;
}

// Takes the bytes by value, so the caller's file stays as it was. The RIFF size is the four bytes
// after the "RIFF" tag, hence offset 4; the input must hold at least 8 bytes.
Bytes PatchRiffSize(Bytes bytes, uint32_t size) {
    std::memcpy(bytes.data() + 4, &size, 4);
    return bytes;
}

struct Lossless {
    const char* what;
    Bytes file;
};

// Files whose samples are 16-bit PCM already come out sample for sample, whatever surrounds
// them, and the module takes the result.
TEST(FixCommand, RewritesSixteenBitFilesSampleForSample) {
    Bytes withOddByte = Samples();
    withOddByte.push_back(7);
    // Each case must come out as the same bytes, so a new one has to carry the samples of
    // Samples(). With the odd byte appended there are 1921 bytes, which still hold 480 whole
    // frames of 4 bytes; the last byte belongs to no frame and is left out.
    const Lossless cases[] = {
        {"plain", Plain()},
        {"extensible PCM", fixtures::BuildWav(fixtures::With(Sine(),
                                                             [](WavFields& f) {
                                                                 // 0xFFFE marks the extensible format: the real tag
                                                                 // then sits in the extension, which makes the fmt
                                                                 // chunk 40 bytes long. The extension here says 16
                                                                 // bits, channel mask 3 (front left and right) and
                                                                 // tag 1, integer PCM.
                                                                 f.formatTag = 0xFFFE;
                                                                 f.fmtSize = 40;
                                                                 f.fmtExtension =
                                                                     fixtures::ExtensibleExtension(
                                                                         16, 3, 1);
                                                             }))},
        {"18-byte fmt",
         fixtures::BuildWav(fixtures::With(Sine(), [](WavFields& f) { f.fmtSize = 18; }))},
        {"LIST, fact and bext before the data",
         fixtures::BuildWav(fixtures::With(Sine(),
                                           [](WavFields& f) {
                                               // RIFF follows a chunk of odd length, such as the
                                               // 603-byte bext, with a pad byte that its size does
                                               // not count. A reader that forgets the pad looks for
                                               // the data chunk one byte too early.
                                               f.chunksBeforeData = {{"LIST", {}, Bytes(26, 'i')},
                                                                     {"fact", {}, Bytes(4)},
                                                                     {"bext", {}, Bytes(603)}};
                                           }))},
        {"id3 and LIST after the data",
         fixtures::BuildWav(fixtures::With(Sine(),
                                           [](WavFields& f) {
                                               f.trailer = ChunkBytes("id3 ", Bytes(127));
                                               Bytes list = ChunkBytes("LIST", Bytes(9));
                                               f.trailer.insert(f.trailer.end(), list.begin(),
                                                                list.end());
                                           }))},
        {"wrong RIFF size", PatchRiffSize(Plain(), 12)},
        {"data declared larger than the file",
         fixtures::BuildWav(fixtures::With(Sine(), [](WavFields& f) { f.dataSize = 1 << 30; }))},
        {"a trailing odd byte",
         fixtures::BuildWav(fixtures::With(Sine(), [](WavFields& f) { f.samples.push_back(7); }))},
        {"garbage after a short data chunk",
         fixtures::BuildWav(fixtures::With(Sine(),
                                           [](WavFields& f) {
                                               // The declared size ends exactly at the samples, so
                                               // the 33 bytes lie outside the data. Read as a chunk
                                               // header they would give a size of 0xEEEEEEEE, far
                                               // past the end of the file; fix must still keep all
                                               // 480 frames.
                                               f.dataSize = static_cast<uint32_t>(f.samples.size());
                                               f.trailer = Bytes(33, 0xEE);
                                           }))},
    };
    for (const Lossless& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::TempDir dir;
        std::string in = dir.Write("in.wav", c.file);
        CommandOutcome outcome = Fix({in, dir.Path() + "out.wav"});
        EXPECT_EQ(tool::kExitOk, outcome.status) << outcome.out << outcome.err;
        EXPECT_EQ(Plain(), fixtures::ReadFile(dir.Path() + "out.wav"));
        EXPECT_EQ(
            "  plays as intended on a 48 000 Hz channel of bandwidth 4 (2 channels; the rate "
            "from the file, the bandwidth from the file)",
            outcome.OutLines().back())
            << outcome.out;
        EXPECT_NE(std::string::npos, outcome.out.find("kept 480 frames sample for sample"));
        // The input is read again after the run, since fix must leave it byte for byte as it was.
        EXPECT_EQ(c.file, fixtures::ReadFile(in));
    }
}

// Writes the low bytes of the value, lowest first, as WAV stores integers. Negative values come
// out in two's complement: Little(-129, 3) gives 7F FF FF.
Bytes Little(int64_t value, int bytes) {
    Bytes out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return out;
}

// The type of the literal sets the width: 0.5f gives the 4 bytes of a 32-bit float, 0.75 the 8
// bytes of a 64-bit one. The bytes are in the host's order.
template <typename Float>
Bytes FloatBytes(Float value) {
    Bytes out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

// One conversion case for a mono file: samples holds raw bytes in the format named by tag (1
// integer, 3 float) and bits, and expected holds one value for each sample in them.
struct Converted {
    const char* what;
    uint16_t tag;
    uint16_t bits;
    Bytes samples;
    std::vector<int> expected;  // 16-bit samples, rounded to nearest
    // Counts samples that the clamp changed, not those that merely land on a limit: -1.0f becomes
    // -32768 exactly and is not counted, while 1.0f would be 32768, becomes 32767 and is.
    int clipped;
};

Bytes Join(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Values sit on either side of the rounding steps. In 24 bits, 127 gives 255 >> 8 = 0 and 128
// gives 256 >> 8 = 1; -128 gives 0, as halves go up, and -129 gives -1 >> 8 = -1. The top value
// 8388607 rounds to 32768 and is clamped, while -8388608 fits, so one sample is clipped. In 32
// bits, adding 32768 to 2147483647 needs a sum wider than 32 bits.
std::vector<Converted> ConversionCases() {
    // 24-bit: (x + 128) >> 8, clamped; 32-bit: (x + 32768) >> 16, clamped; float: x * 32768
    // rounded half up, clamped; 8-bit: (x - 128) * 256, exact.
    return {
        {"8-bit", 1, 8, Bytes{0, 127, 128, 129, 255, 64}, {-32768, -256, 0, 256, 32512, -16384}, 0},
        {"24-bit",
         1,
         24,
         Join({Little(0, 3), Little(127, 3), Little(128, 3), Little(-128, 3), Little(-129, 3),
               Little(8388607, 3), Little(-8388608, 3), Little(25728, 3)}),
         {0, 0, 1, 0, -1, 32767, -32768, 101},
         1},
        {"32-bit",
         1,
         32,
         Join({Little(32767, 4), Little(32768, 4), Little(-32769, 4), Little(2147483647, 4),
               Little(-2147483648LL, 4), Little(65536 * 1234, 4)}),
         {0, 1, -1, 32767, -32768, 1234},
         1},
        {"32-bit float",
         3,
         32,
         Join({FloatBytes(0.0f), FloatBytes(0.5f), FloatBytes(-1.0f), FloatBytes(1.0f),
               FloatBytes(2.5f), FloatBytes(-0.25f / 32768)}),
         {0, 16384, -32768, 32767, 32767, 0},
         2},
        {"64-bit float",
         3,
         64,
         Join({FloatBytes(0.75), FloatBytes(-0.5 / 32768), FloatBytes(1.5 / 32768),
               FloatBytes(-3.0)}),
         {24576, 0, 2, -32768},
         1},
    };
}

// Values must lie between -32768 and 32767, because only their low 16 bits are kept.
Bytes Pcm16(const std::vector<int>& values) {
    Bytes out;
    for (int value : values) {
        Bytes two = Little(value, 2);
        out.insert(out.end(), two.begin(), two.end());
    }
    return out;
}

// Each case runs four times: with a plain and an extensible header, each without dither, where the
// output must match exactly, and with it.
TEST(FixCommand, ConvertsDeeperSamplesByTheStatedRounding) {
    for (const Converted& c : ConversionCases()) {
        for (bool extensible : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (extensible ? ", extensible" : ""));
            fixtures::TempDir dir;
            WavFields fields;
            // With one channel each value is a frame of its own, so a case may list any number of
            // samples.
            fields.channels = 1;
            fields.bitsPerSample = c.bits;
            fields.formatTag = c.tag;
            fields.samples = c.samples;
            if (extensible) {
                fields.formatTag = 0xFFFE;
                fields.fmtSize = 40;
                fields.fmtExtension = fixtures::ExtensibleExtension(c.bits, 4, c.tag);
            }
            std::string in = dir.Write("in.wav", fixtures::BuildWav(fields));
            CommandOutcome exact = Fix({"--no-dither", in, dir.Path() + "exact.wav"});
            EXPECT_EQ(tool::kExitOk, exact.status) << exact.out << exact.err;
            EXPECT_EQ(Plain(Pcm16(c.expected), 1), fixtures::ReadFile(dir.Path() + "exact.wav"));
            // An 8-bit sample cannot clip, as its results run from -32768 to 32512, so the count
            // is looked for only in deeper formats.
            if (c.bits > 8) {
                EXPECT_NE(std::string::npos,
                          exact.out.find(tool::Counted(c.clipped, "sample") + " clipped"))
                    << exact.out;
            }

            // Dither moves a sample by at most one step either way.
            CommandOutcome dithered = Fix({in, dir.Path() + "dithered.wav"});
            EXPECT_EQ(tool::kExitOk, dithered.status) << dithered.err;
            std::vector<int> values = SamplesOf(fixtures::ReadFile(dir.Path() + "dithered.wav"));
            // Stops the test on a length mismatch, because the loop below indexes both vectors by
            // the same i.
            ASSERT_EQ(c.expected.size(), values.size());
            for (size_t i = 0; i < values.size(); ++i) {
                EXPECT_LE(std::abs(values[i] - c.expected[i]), 1) << i;
            }
        }
    }
}

TEST(FixCommand, ConvertsEveryChannelOfAMultichannelFile) {
    fixtures::TempDir dir;
    WavFields fields;
    fields.channels = 6;
    fields.bitsPerSample = 24;
    fields.formatTag = 0xFFFE;
    fields.fmtSize = 40;
    fields.fmtExtension = fixtures::ExtensibleExtension(24, 0x3F, 1);
    std::vector<int> expected;
    for (int i = 0; i < 6 * 10; ++i) {
        // All 60 values differ, so a lost or swapped channel shows in the comparison. Each is a
        // multiple of 256 and converts without rounding: i = 59 gives 1510400, which becomes 5900.
        Bytes sample = Little(i * 256 * 100, 3);
        fields.samples.insert(fields.samples.end(), sample.begin(), sample.end());
        expected.push_back(i * 100);
    }
    std::string in = dir.Write("in.wav", fixtures::BuildWav(fields));
    CommandOutcome outcome = Fix({"--no-dither", in, dir.Path() + "out.wav"});
    EXPECT_EQ(tool::kExitOk, outcome.status) << outcome.err;
    EXPECT_EQ(Plain(Pcm16(expected), 6), fixtures::ReadFile(dir.Path() + "out.wav"));
    // The plain output header has no place for a channel mask, so fix has to report that it was
    // dropped.
    EXPECT_NE(std::string::npos, outcome.out.find("dropped the channel mask 0x3F")) << outcome.out;
}

// A set makes the comparison independent of the order in which the directory is listed.
std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// One failing run: in becomes in.wav, options go before the two paths, and message need only occur
// somewhere in the error output.
struct BadInput {
    const char* what;
    Bytes in;
    std::vector<std::string> options;
    std::string out;  // relative to the directory
    int status;
    const char* message;
};

// Nothing that goes wrong changes an existing file or leaves a part-written one behind.
TEST(FixCommand, BadInputLeavesEveryFileAsItWas) {
    Bytes wav = Plain();
    // The fmt chunk's body starts at byte 20, so 30 bytes leave 10 of its 16.
    Bytes cut(wav.begin(), wav.begin() + 30);
    // The big-endian size 4 covers only the form type "AIFF", so the file is consistent but holds
    // no chunks.
    Bytes aiff = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F'};
    const BadInput cases[] = {
        {"OUT is IN",
         wav,
         {},
         "in.wav",
         tool::kExitUsage,
         "is IN: fix never writes over its input"},
        {"OUT is IN by another path", wav, {}, "./in.wav", tool::kExitUsage, "is IN"},
        {"OUT in a directory that is not there",
         wav,
         {},
         "none/out.wav",
         tool::kExitSystem,
         "none/out.wav: No such file or directory; nothing was changed"},
        {"a header cut in the fmt chunk",
         cut,
         {},
         "old.wav",
         tool::kExitRejected,
         "the fmt chunk is cut short"},
        {"raw samples",
         Bytes(100, 1),
         {},
         "old.wav",
         tool::kExitRejected,
         "not a WAV, AIFF, AU, W64 or CAF file (raw samples or another format)"},
        {"an AIFF file without its COMM chunk",
         aiff,
         {},
         "old.wav",
         tool::kExitRejected,
         "no COMM chunk"},
        {"a bad --rate",
         wav,
         {"--rate", "32000"},
         "old.wav",
         tool::kExitUsage,
         "--rate takes 44100 or 48000"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::TempDir dir;
        std::string in = dir.Write("in.wav", c.in);
        // old.wav exists in each case, also where OUT is another path, so the checks after the run
        // are the same for all.
        Bytes old = {'k', 'e', 'e', 'p'};
        dir.Write("old.wav", old);
        std::vector<std::string> arguments = c.options;
        arguments.push_back(in);
        // Path() ends with a separator, so names are simply appended. "./in.wav" then gives a
        // different string for the same file, which a plain comparison of paths would miss.
        arguments.push_back(dir.Path() + c.out);
        CommandOutcome outcome = Fix(arguments);
        EXPECT_EQ(c.status, outcome.status) << outcome.out;
        EXPECT_NE(std::string::npos, outcome.err.find(c.message)) << outcome.err;
        EXPECT_EQ(c.in, fixtures::ReadFile(in));
        EXPECT_EQ(old, fixtures::ReadFile(dir.Path() + "old.wav"));
        // The exact listing also catches a temporary file left behind, or a new output made before
        // the failure.
        EXPECT_EQ((std::set<std::string>{"in.wav", "old.wav"}), Names(dir.Path()));
    }
}

#if !defined(_WIN32)
TEST(FixCommand, RefusesAHardLinkToItsInput) {
    fixtures::TempDir dir;
    std::string in = dir.Write("in.wav", Plain());
    // A hard link is a second name for the same file, and resolving paths does not reveal it; fix
    // has to compare the files themselves.
    std::filesystem::create_hard_link(in, dir.Path() + "link.wav");
    CommandOutcome outcome = Fix({in, dir.Path() + "link.wav"});
    EXPECT_EQ(tool::kExitUsage, outcome.status);
    EXPECT_EQ(Plain(), fixtures::ReadFile(in));
}
#endif

TEST(FixCommand, ReplacesAnExistingOutputOnlyWhenDone) {
    fixtures::TempDir dir;
    std::string in = dir.Write(
        "in.wav",
        fixtures::BuildWav(fixtures::With(Sine(), [](WavFields& f) { f.trailer = Bytes(5, 1); })));
    dir.Write("out.wav", Bytes{'o', 'l', 'd'});
    CommandOutcome outcome = Fix({in, dir.Path() + "out.wav"});
    EXPECT_EQ(tool::kExitOk, outcome.status) << outcome.err;
    EXPECT_EQ(Plain(), fixtures::ReadFile(dir.Path() + "out.wav"));
    EXPECT_EQ((std::set<std::string>{"in.wav", "out.wav"}), Names(dir.Path()));
}

}  // namespace

namespace {

// What cannot be read is said in the system's words, status 3, and nothing is written.
TEST(FixCommand, RefusesWhatItCannotReadAndWritesNothing) {
    fixtures::TempDir dir;
    std::string out = dir.Path() + "out.wav";
    for (const auto& [in, reason] : std::vector<std::pair<std::string, std::string>>{
             {dir.Path(), "Is a directory"},
             {dir.Path() + "nosuch.wav", "No such file or directory"}}) {
        SCOPED_TRACE(in);
        CommandOutcome outcome = Fix({in, out});
        EXPECT_EQ(tool::kExitSystem, outcome.status);
        // The whole error output is compared, so the reason must be given once, with nothing
        // around it.
        EXPECT_EQ("sonaq-host: " + in + ": " + reason + "\n", outcome.err);
        EXPECT_TRUE(fixtures::ReadFile(out).empty());
    }
}

}  // namespace
