// Every container and encoding fix reads, decoded sample for sample as sox decodes the same file,
// at full precision; and what fix does with files whose headers lie or hold nothing.
#include <cmath>
#include <cstring>

#include "audio_builders.h"
#include "fixture_files.h"
#include "formats/audio_file.h"
#include "formats/input_file.h"
#include "shell_command.h"
#include "tool_test_support.h"
#include "wav_builder.h"

namespace {

using builders::Bytes;

#if !defined(_WIN32)
// The file's samples as floats, decoded by the tool.
std::vector<float> Decoded(const std::string& path, tool::AudioFile& file) {
    // Returns the samples and fills the caller's AudioFile, so a test can check container, rate
    // and channels after this call. The expectations don't stop the helper: an unreadable file is
    // reported here and the steps below still run.
    tool::InputFile input;
    EXPECT_TRUE(input.Open(path));
    EXPECT_TRUE(tool::ReadAudioFile(input, file));
    EXPECT_TRUE(file.Decodable()) << file.Undecodable();
    // The buffer is counted in frames, the decoder's output in single samples: ten stereo 24-bit
    // frames are 60 stored bytes and 20 floats.
    Bytes stored(file.Frames() * file.FrameBytes());
    EXPECT_TRUE(input.ReadAt(file.dataOffset, stored.data(), stored.size()));
    std::vector<float> samples(file.Frames() * file.channels);
    tool::DecodeSamples(file.encoding, file.bigEndian, stored.data(), samples.size(),
                        samples.data());
    return samples;
}

// A stereo 24-bit source with a tone and noise in every bit.
Bytes Source24() {
    // Gives 8820 samples, which is 4410 stereo frames or a tenth of a second at 44 100 Hz.
    fixtures::WavFields fields;
    fields.bitsPerSample = 24;
    fields.sampleRate = 44100;
    // A fixed seed makes the noise, and so the whole source file, the same on every run. The
    // multiplication below relies on unsigned wrap-around at 2^32.
    uint32_t random = 12345;
    for (int i = 0; i < 4410 * 2; ++i) {
        random = random * 1664525u + 1013904223u;
        // The top 24 bits of the generator give a value from 0 up to 1, shifted and scaled to
        // between -0.15 and 0.15. With the sine's 0.6 the sum stays within 0.75 of full scale, so
        // no sample can overflow 24 bits.
        double value = 0.6 * std::sin(i * 0.01) + ((random >> 8) / 16777216.0 - 0.5) * 0.3;
        auto sample = static_cast<int32_t>(std::lround(value * 8388607));
        // Stores the low three bytes, lowest first, as WAV holds 24-bit samples. The cast drops
        // the higher bits, so a negative value keeps its two's complement form.
        for (int b = 0; b < 3; ++b)
            fields.samples.push_back(static_cast<uint8_t>(sample >> (8 * b)));
    }
    return fixtures::BuildWav(fields);
}

// sox's own decoding of a file: 32-bit floats, little-endian.
std::vector<float> SoxDecoded(const std::string& command) {
    // The command names the input only; the output options are appended here. Because sox writes
    // little-endian floats and the memcpy below takes them in the host's order, the two orders
    // must agree.
    fixtures::TempDir dir;
    std::string raw = dir.Path() + "ref.f32";
    EXPECT_TRUE(Shell(command + " -t raw -e floating-point -b 32 -L " + raw));
    Bytes bytes = fixtures::ReadFile(raw);
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

TEST(AudioFormats, DecodesEveryLayoutSoxWritesAsSoxDoes) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    struct Layout {
        const char* what;
        const char* encode;
        const char* extension;
        tool::Container container;
        // sox keeps every sample as a 32-bit integer: a float below 2^-31 of full scale, or
        // between two such steps, it rounds to one.
        double tolerance;
    };
    // Integer and companded layouts must match exactly. For floats 2^-31 is about 4.7e-10, so 1e-9
    // leaves room for two of sox's integer steps and no more.
    const Layout layouts[] = {
        {"8-bit unsigned WAV", "-e unsigned -b 8", "wav", tool::Container::kWav, 0},
        {"µ-law WAV", "-e mu-law", "wav", tool::Container::kWav, 0},
        {"A-law WAV", "-e a-law", "wav", tool::Container::kWav, 0},
        {"32-bit float WAV", "-e floating-point -b 32", "wav", tool::Container::kWav, 1e-9},
        {"8-bit AIFF", "-b 8", "aiff", tool::Container::kAiff, 0},
        {"16-bit AIFF", "-b 16", "aiff", tool::Container::kAiff, 0},
        {"24-bit AIFF", "-b 24", "aiff", tool::Container::kAiff, 0},
        {"32-bit AIFF", "-b 32", "aiff", tool::Container::kAiff, 0},
        {"32-bit float AIFF-C", "-e floating-point -b 32", "aifc", tool::Container::kAifc, 1e-9},
        {"64-bit float AIFF-C", "-e floating-point -b 64", "aifc", tool::Container::kAifc, 1e-9},
        {"8-bit AU", "-e signed -b 8", "au", tool::Container::kAu, 0},
        {"16-bit AU", "-e signed -b 16", "au", tool::Container::kAu, 0},
        {"24-bit AU", "-e signed -b 24", "au", tool::Container::kAu, 0},
        {"32-bit AU", "-e signed -b 32", "au", tool::Container::kAu, 0},
        {"32-bit float AU", "-e floating-point -b 32", "au", tool::Container::kAu, 1e-9},
        {"64-bit float AU", "-e floating-point -b 64", "au", tool::Container::kAu, 1e-9},
        {"µ-law AU", "-e mu-law", "au", tool::Container::kAu, 0},
        {"A-law AU", "-e a-law", "au", tool::Container::kAu, 0},
        {"16-bit W64", "-b 16", "w64", tool::Container::kW64, 0},
        {"24-bit W64", "-b 24", "w64", tool::Container::kW64, 0},
        {"16-bit CAF", "-b 16", "caf", tool::Container::kCaf, 0},
        {"24-bit CAF", "-b 24", "caf", tool::Container::kCaf, 0},
        {"32-bit CAF", "-b 32", "caf", tool::Container::kCaf, 0},
        {"µ-law CAF", "-e mu-law", "caf", tool::Container::kCaf, 0},
    };
    fixtures::TempDir dir;
    std::string source = dir.Write("source.wav", Source24());
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        std::string file = dir.Path() + "made." + layout.extension;
        // The -D option turns off sox's dither, so the 8-bit and 16-bit files hold the source
        // rounded, without added noise. Layouts that share an extension overwrite one another's
        // file, which works because each is decoded by both sides before the next is made.
        ASSERT_TRUE(Shell("sox -D " + source + " " + layout.encode + " " + file));
        tool::AudioFile audio;
        std::vector<float> ours = Decoded(file, audio);
        EXPECT_EQ(layout.container, audio.container);
        EXPECT_EQ(2u, audio.channels);
        EXPECT_EQ(44100, audio.sampleRate);
        std::vector<float> sox = SoxDecoded("sox " + file);
        // Must stop the test on a mismatch, since the loop below indexes sox's samples by our
        // count.
        ASSERT_EQ(sox.size(), ours.size());
        // Counts the differing samples and reports once, so a broken decoder gives one failure for
        // a layout instead of thousands.
        size_t differ = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            if (std::fabs(ours[i] - sox[i]) > layout.tolerance) ++differ;
        }
        EXPECT_EQ(0u, differ);
    }
}

// sox cannot read AIFF-C with µ-law or A-law samples, nor write 'sowt': the same bytes, read by
// sox as raw samples, are the reference.
TEST(AudioFormats, DecodesAiffcCompressionTypesAsSoxDecodesTheSameBytes) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    // Holds each byte value once, so each µ-law and A-law code is decoded. Read as 16-bit samples
    // the same bytes make 128 values.
    Bytes codes;
    for (int i = 0; i < 256; ++i) codes.push_back(static_cast<uint8_t>(i));
    struct Type {
        const char* type;
        uint16_t bits;
        const char* raw;
    };
    // Pairs a compression type with the sox options that read the same bytes. Byte order is what
    // separates the two 16-bit types: the first two bytes, 0 and 1, are 256 as 'sowt' and 1 as
    // 'twos'.
    const Type types[] = {{"ulaw", 8, "-e mu-law -b 8"},      {"ULAW", 8, "-e mu-law -b 8"},
                          {"alaw", 8, "-e a-law -b 8"},       {"sowt", 16, "-e signed -b 16 -L"},
                          {"twos", 16, "-e signed -b 16 -B"}, {"NONE", 8, "-e signed -b 8"}};
    fixtures::TempDir dir;
    std::string raw = dir.Write("codes.raw", codes);
    for (const Type& type : types) {
        SCOPED_TRACE(type.type);
        builders::AiffFields fields;
        fields.compression = type.type;
        fields.bits = type.bits;
        fields.rate = 8000;
        fields.samples = codes;
        std::string file = dir.Write("made.aifc", builders::BuildAiff(fields));
        tool::AudioFile audio;
        std::vector<float> ours = Decoded(file, audio);
        EXPECT_EQ(tool::Container::kAifc, audio.container);
        EXPECT_EQ(8000, audio.sampleRate);
        // Compares whole vectors with no tolerance, so a wrong sample count fails as well as a
        // wrong value.
        EXPECT_EQ(SoxDecoded(std::string("sox -t raw -r 8000 -c 1 ") + type.raw + " " + raw), ours);
    }
}
#endif

// The deeper encodings at full precision, without sox: 24-bit steps and floats exactly.
TEST(AudioFormats, DecodesDeepSamplesAtFullPrecision) {
    // Four samples of three bytes: the largest value, the smallest, and one step either side of
    // zero. Dividing by 2^23 makes 0x800000 exactly -1, while 0x7FFFFF stays one step short of 1.
    const Bytes be24 = {0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF};
    std::vector<float> out(4);
    tool::DecodeSamples(tool::SampleEncoding::kSigned24, true, be24.data(), 4, out.data());
    EXPECT_EQ((std::vector<float>{8388607 / 8388608.0f, -1.0f, 1 / 8388608.0f, -1 / 8388608.0f}),
              out);
    // Neither value is a whole number of 24-bit steps, so a decoder that went through integers
    // would change them. Only the first two entries of the output are rewritten.
    float values[2] = {0.123456789f, -1e-6f};
    Bytes le(8);
    std::memcpy(le.data(), values, 8);
    tool::DecodeSamples(tool::SampleEncoding::kFloat32, false, le.data(), 2, out.data());
    EXPECT_EQ(values[0], out[0]);
    EXPECT_EQ(values[1], out[1]);
    // A 32-bit sample keeps 24 significant bits: within 2^-24 of its value.
    const Bytes le32 = {0x01, 0x00, 0x00, 0x40};  // 0x40000001
    // The exact value is 0.5 + 2^-31, which a float cannot hold; the nearest one is 0.5. The
    // tolerance, 2^-25, is half the spacing of floats from 0.5 up to 1, so correct rounding
    // passes.
    tool::DecodeSamples(tool::SampleEncoding::kSigned32, false, le32.data(), 1, out.data());
    EXPECT_NEAR(0x40000001 / 2147483648.0, out[0], 0.5 / 16777216.0);
}

CommandOutcome Fix(const std::vector<std::string>& arguments) {
    return RunInProcess(tool::FixCommand, arguments);
}

// Builds big-endian samples, the order AIFF and AU store. The cast wraps modulo 65536, so a
// negative value would come out in two's complement: -1 as 0xFFFF.
Bytes Pcm16Be(std::initializer_list<int> values) {
    Bytes out;
    for (int value : values) builders::PutBe(out, static_cast<uint16_t>(value), 2);
    return out;
}

// Headers that lie or hold nothing: a clear word and status, and never a half-written file.
TEST(AudioFormats, FixSaysWhatIsWrongWithEachBadHeader) {
    builders::AiffFields lyingFrames;
    lyingFrames.samples = Pcm16Be({100, 200, 300});
    lyingFrames.declaredFrames = 1000;
    builders::AiffFields lyingChunk = lyingFrames;
    // Replaces the copied count of 1000, so that the chunk's declared size of 4000 bytes is the
    // lie reported for this file.
    lyingChunk.declaredFrames = -1;
    lyingChunk.ssndSize = 4000;
    builders::AuFields unknownSize;
    unknownSize.samples = Pcm16Be({1, 2, 3, 4, 5});
    // In an AU header this size means that the length is unknown, so the five frames have to be
    // counted from the bytes the file holds.
    unknownSize.declaredSize = 0xFFFFFFFFu;
    unknownSize.rate = 48000;
    // This and the later copies of the same AU file change what their case is about and keep the
    // rest, so they must come after its samples and rate are set.
    builders::AuFields zeroRate = unknownSize;
    zeroRate.rate = 0;
    builders::AuFields hugeRate = unknownSize;
    // Fits an unsigned 32-bit field but not a signed one; the message must still show it whole and
    // positive.
    hugeRate.rate = 4000000000u;
    builders::AuFields noFrames = unknownSize;
    noFrames.samples.clear();
    builders::AuFields oddMuLaw;
    oddMuLaw.encoding = 1;
    oddMuLaw.channels = 2;
    oddMuLaw.rate = 48000;
    // Stereo µ-law takes two bytes a frame, so seven bytes are three frames and one byte left
    // over.
    oddMuLaw.samples = Bytes(7, 0xFF);
    builders::AuFields oneFrame = unknownSize;
    oneFrame.samples = Pcm16Be({1000});
    oneFrame.rate = 16000;
    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::string> options;
        int status;
        const char* said;    // in what fix prints, out or err
        long framesWritten;  // -1: no file
    };
    // Status 0 goes with a file that could be written, 1 with a file that gives nothing to convert
    // or an unusable rate, and 2 with options that cannot be met. The single frame at 16 kHz
    // becomes three because 48000 / 16000 is 3.
    const Case cases[] = {
        {"AIFF frames that lie",
         builders::BuildAiff(lyingFrames),
         {"--rate", "44100"},
         0,
         "declares 1000 frames but the SSND chunk holds 3",
         3},
        {"AIFF chunk that lies",
         builders::BuildAiff(lyingChunk),
         {"--rate", "44100"},
         0,
         "declares 4000 bytes but the file ends",
         3},
        {"AU of unknown size", builders::BuildAu(unknownSize), {}, 0, "5 frames", 5},
        {"a rate of 0", builders::BuildAu(zeroRate), {}, 1, "a sample rate of 0 Hz", -1},
        {"a rate of 4 000 000 000",
         builders::BuildAu(hugeRate),
         {},
         1,
         "a sample rate of 4 000 000 000 Hz",
         -1},
        {"zero frames", builders::BuildAu(noFrames), {}, 1, "no whole frame", -1},
        {"odd µ-law stereo data",
         builders::BuildAu(oddMuLaw),
         {},
         0,
         "dropped 1 byte of a last, partial frame",
         3},
        {"one frame at 16 kHz",
         builders::BuildAu(oneFrame),
         {"--rate", "48000"},
         0,
         "1 frame becomes 3",
         3},
        {"--map naming a channel the file lacks",
         builders::BuildAu(unknownSize),
         {"--map", "1,2"},
         2,
         "--map names channel 2 but the file has 1",
         -1},
        {"--channels 0", builders::BuildAu(unknownSize), {"--channels", "0"}, 2, "--channels", -1},
        {"an odd --bandwidth",
         builders::BuildAu(unknownSize),
         {"--bandwidth", "3"},
         2,
         "no whole number of 16-bit channels",
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::TempDir dir;
        // AIFF bytes get the .au name too, so these cases also need the container to be told from
        // the content.
        std::string in = dir.Write("in.au", c.file);
        std::vector<std::string> arguments = c.options;
        arguments.push_back(in);
        arguments.push_back(dir.Path() + "out.wav");
        CommandOutcome outcome = Fix(arguments);
        EXPECT_EQ(c.status, outcome.status) << outcome.out << outcome.err;
        EXPECT_NE(std::string::npos, (outcome.out + outcome.err).find(c.said))
            << outcome.out << outcome.err;
        // An empty result counts as no output file in the cases that must write none.
        Bytes written = fixtures::ReadFile(dir.Path() + "out.wav");
        if (c.framesWritten < 0) {
            EXPECT_TRUE(written.empty());
        } else {
            // Guards the reads of bytes 22 and 23 and the subtraction below, which would wrap
            // around for a shorter file.
            ASSERT_GE(written.size(), 44u);
            uint16_t channels = static_cast<uint16_t>(written[22] | written[23] << 8);
            // Takes off the 44-byte header, then divides by two bytes a sample and by the
            // channels. Three stereo frames make 56 bytes: 12 / 2 / 2 is 3.
            EXPECT_EQ(static_cast<size_t>(c.framesWritten), (written.size() - 44) / 2 / channels);
        }
    }
}

}  // namespace
