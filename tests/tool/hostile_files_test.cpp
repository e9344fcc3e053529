// Files as a crashed recorder, a pipe or a program past 4 GiB leaves them, and files that change
// while they are read: the tool reads them in memory that does not grow with them, says what it
// found, and exits with the status of the reference's table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "fixture_files.h"
#include "formats/byte_source.h"
#include "formats/input_file.h"
#include "formats/replacing_file.h"
#include "formats/wav_layout.h"
#include "formats/wav_writer.h"
#include "report/file_report.h"
#include "report/verdict.h"
#include "tool_test_support.h"
#include "util/native_path.h"
#include "wav_builder.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

using fixtures::Bytes;
using nlohmann::json;

void PutLe32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A plain stereo 48 kHz header whose data chunk declares `dataSize`, then `samples`.
Bytes Header(uint32_t dataSize, const Bytes& samples) {
    fixtures::WavFields fields;
    fields.samples = samples;
    fields.dataSize = dataSize;
    return fixtures::BuildWav(fields);
}

// A file made sparse to `size`: the header, then zeros the file system need not store.
std::string Sparse(fixtures::TempDir& dir, const char* name, const Bytes& head, uint64_t size) {
    std::string path = dir.Write(name, head);
    std::FILE* file = std::fopen(path.c_str(), "r+b");
#if defined(_WIN32)
    _fseeki64(file, static_cast<int64_t>(size - 1), SEEK_SET);
#else
    fseeko(file, static_cast<off_t>(size - 1), SEEK_SET);
#endif
    std::fputc(0, file);
    std::fclose(file);
    return path;
}

json CheckJson(const std::string& file) {
    CommandOutcome outcome = RunInProcess(tool::CheckCommand, {"--json", file});
    EXPECT_EQ("", outcome.err);
    return json::parse(outcome.out)[0];
}

std::vector<std::string> Ids(const json& report) {
    std::vector<std::string> ids;
    for (const json& finding : report["findings"]) ids.push_back(finding["id"]);
    return ids;
}

// Zeros past a header, as many as a size says, read from nowhere.
class Zeros final : public tool::ByteSource {
  public:
    Zeros(Bytes head, uint64_t size) : head_(std::move(head)), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Seek(uint64_t position) override {
        position_ = position;
        return position <= size_;
    }
    size_t Read(void* destination, size_t count) override {
        auto* out = static_cast<uint8_t*>(destination);
        size_t n = 0;
        for (; n < count && position_ < size_; ++n, ++position_) {
            out[n] = position_ < head_.size() ? head_[position_] : 0;
        }
        return n;
    }

  private:
    Bytes head_;
    uint64_t size_;
    uint64_t position_ = 0;
};

// A data chunk of 0 bytes with silence after it, as a recorder that crashed leaves it: the samples
// are read to the end, said once, and the walk never takes the zeros for chunks.
TEST(HostileFiles, ADataSizeOfZeroIsReadToTheEnd) {
    fixtures::TempDir dir;
    const uint64_t size = uint64_t{10} << 20;
    std::string file = Sparse(dir, "crashed.wav", Header(0, Bytes(0)), size);
    json report = CheckJson(file);
    EXPECT_EQ((std::vector<std::string>{"data-size", "silence"}), Ids(report));
    EXPECT_EQ(2u, report["format"]["chunks"].size());
    EXPECT_EQ((size - 44) / 4, report["format"]["frames"]);
    EXPECT_EQ("plays", report["verdict"]);
    // 3 GiB and 5 GiB of it (0xFFFFFFFF past 4 GiB): two chunks, whatever the length.
    for (uint64_t huge : {uint64_t{3} << 30, uint64_t{5} << 30}) {
        SCOPED_TRACE(huge);
        for (uint32_t declared : {0u, 0xFFFFFFFFu}) {
            Zeros zeros(Header(declared, Bytes(0)), huge);
            tool::WavLayout layout;
            ASSERT_TRUE(tool::ReadWavLayout(zeros, layout));
            EXPECT_EQ(2u, layout.chunks.size());
            EXPECT_TRUE(layout.readToEnd);
            EXPECT_EQ((huge - 44) / 4, layout.Frames());
        }
    }
}

// 0xFFFFFFFF is read to the end too; a size that is true but followed by bytes that are no chunk
// leaves those as trailing bytes, said once however many there are.
TEST(HostileFiles, BytesAfterTheDataAreTrailingBytesOnce) {
    fixtures::TempDir dir;
    Bytes piped = Header(0xFFFFFFFFu, Bytes(4000, 1));
    EXPECT_EQ((std::vector<std::string>{"data-size"}),
              Ids(CheckJson(dir.Write("pipe.wav", piped))));
    Bytes junk = Header(4000, Bytes(4000, 1));
    junk.insert(junk.end(), 100000, 0);
    json report = CheckJson(dir.Write("junk.wav", junk));
    EXPECT_EQ((std::vector<std::string>{"trailing-bytes"}), Ids(report));
    EXPECT_EQ(100000u, report["trailing_bytes"]);
    EXPECT_EQ(2u, report["format"]["chunks"].size());
}

// RF64 and BW64, as programs write WAV files past 4 GiB: their ds64 sizes are read.
TEST(HostileFiles, ReadsRf64AndBw64) {
    for (const char* form : {"RF64", "BW64"}) {
        SCOPED_TRACE(form);
        fixtures::TempDir dir;
        Bytes samples(4800, 3);
        Bytes file = {uint8_t(form[0]),
                      uint8_t(form[1]),
                      uint8_t(form[2]),
                      uint8_t(form[3]),
                      0xFF,
                      0xFF,
                      0xFF,
                      0xFF,
                      'W',
                      'A',
                      'V',
                      'E',
                      'd',
                      's',
                      '6',
                      '4',
                      28,
                      0,
                      0,
                      0};
        Bytes ds64(28, 0);
        PutLe32(ds64, 8, static_cast<uint32_t>(samples.size()));
        file.insert(file.end(), ds64.begin(), ds64.end());
        Bytes plain = Header(static_cast<uint32_t>(samples.size()), samples);
        // The fmt chunk and the data chunk's header, its size all ones.
        file.insert(file.end(), plain.begin() + 12, plain.begin() + 44);
        PutLe32(file, file.size() - 4, 0xFFFFFFFFu);
        file.insert(file.end(), samples.begin(), samples.end());
        std::string path = dir.Write("big.wav", file);
        json report = CheckJson(path);
        EXPECT_EQ(1200u, report["format"]["frames"]);
        CommandOutcome fixed = RunInProcess(tool::FixCommand, {path, dir.Path() + "out.wav"});
        EXPECT_EQ(tool::kExitOk, fixed.status) << fixed.out << fixed.err;
        EXPECT_EQ(Header(4800, samples), fixtures::ReadFile(dir.Path() + "out.wav"));
    }
}

}  // namespace

namespace {

std::vector<std::string> PartFiles(const std::string& dir) {
    std::vector<std::string> parts;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.size() > 5 && name.substr(name.size() - 5) == ".part") parts.push_back(name);
    }
    return parts;
}

// The temporary file's name fits wherever the target's does, and one that cannot be made says
// why in the system's words.
TEST(HalfWrittenFiles, TheTemporaryFileFitsWhereverTheTargetFits) {
    fixtures::TempDir dir;
    const std::string longest = dir.Path() + std::string(255 - 4, 'n') + ".wav";
    tool::ReplacingFile file;
    ASSERT_TRUE(file.Create(longest)) << file.Error();
    ASSERT_TRUE(file.Write("abcd", 4));
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ((Bytes{'a', 'b', 'c', 'd'}), fixtures::ReadFile(longest));
    tool::ReplacingFile nowhere;
    EXPECT_FALSE(nowhere.Create(dir.Path() + "none/out.wav"));
    EXPECT_EQ("No such file or directory", nowhere.Error());
    EXPECT_EQ(std::vector<std::string>{}, PartFiles(dir.Path()));
}

// A WAV file's sizes end at 4 GiB: the writer stops there with its header true and says so.
// Tried on a limit lowered to 1000 bytes; `make bench` writes one past 4 GiB for real.
TEST(HalfWrittenFiles, AWavFileStopsAtItsLimitWithItsHeaderTrue) {
    fixtures::TempDir dir;
    const std::string path = dir.Path() + "long.wav";
    tool::WavWriter wav(1000);
    ASSERT_TRUE(wav.Create(path, 2, 48000));
    std::vector<int16_t> frames(2 * 300, 7000);
    wav.Frames(frames.data(), 300);
    wav.Frames(frames.data(), 300);
    EXPECT_TRUE(wav.Close());
    EXPECT_TRUE(wav.LimitReached());
    Bytes written = fixtures::ReadFile(path);
    EXPECT_EQ(44u + 1000, written.size());
    json report = CheckJson(path);
    EXPECT_EQ(250u, report["format"]["frames"]);
    EXPECT_EQ(std::vector<std::string>{}, Ids(report));
}

#if !defined(_WIN32)
// Killed by a signal while it writes, the tool removes its temporary file and dies of the signal:
// an existing target stays as it was. The signal is sent once the file has bytes in it, by the
// process itself, so nothing races a timer.
TEST(HalfWrittenFiles, ASignalRemovesTheTemporaryFile) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        fixtures::TempDir dir;
        const std::string target = dir.Write("out.wav", Bytes{'o', 'l', 'd'});
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            tool::ReplacingFile file;
            if (!file.Create(target)) _exit(1);
            std::vector<uint8_t> block(1 << 16, 1);
            file.Write(block.data(), block.size());
            raise(signal);
            _exit(2);  // not reached
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(signal, WTERMSIG(status));
        EXPECT_EQ(std::vector<std::string>{}, PartFiles(dir.Path()));
        EXPECT_EQ((Bytes{'o', 'l', 'd'}), fixtures::ReadFile(target));
    }
}
#endif

}  // namespace

namespace {

// A file that loses its end after its header was read, as one cut by another program while
// check reads it: check says so, status 3, rather than report the part it read as the file.
class Shrinking final : public tool::ByteSource {
  public:
    // Reads that start at or past `cutAt` find nothing: the file has lost its end since its size
    // was taken.
    Shrinking(Bytes bytes, uint64_t cutAt) : bytes_(std::move(bytes)), cutAt_(cutAt) {}
    uint64_t Size() const override { return bytes_.size(); }
    bool Seek(uint64_t position) override {
        position_ = position;
        return position <= bytes_.size();
    }
    size_t Read(void* destination, size_t count) override {
        if (position_ >= cutAt_) return 0;
        size_t n = 0;
        auto* out = static_cast<uint8_t*>(destination);
        for (; n < count && position_ < bytes_.size(); ++n) out[n] = bytes_[position_++];
        return n;
    }

  private:
    Bytes bytes_;
    uint64_t cutAt_;
    uint64_t position_ = 0;
};

TEST(HostileFiles, AFileCutWhileItIsReadIsSaid) {
    Bytes wav = Header(192000, Bytes(192000, 9));
    // The header and the first block of samples are read; then the rest is gone.
    Shrinking cut(wav, 44 + 1);
    tool::FileReport report = tool::InspectBytes("cut.wav", cut, 4, host::ChannelRate());
    EXPECT_NE(std::string::npos, report.readError.find("the file changed while it was read"));
    tool::ModuleAnswer answer;
    EXPECT_FALSE(tool::JudgeFile(report, answer).plays);
}

}  // namespace

namespace {

// With --no-dither, 32-bit integers and 64-bit floats are rounded to nearest 16 bits exactly, as
// from their every bit (halves up), though they pass through 24-bit floats.
TEST(HostileFiles, RoundsWideSamplesToNearestExactly) {
    uint32_t random = 12345;
    auto next = [&random] {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        return random;
    };
    const size_t count = 200000;
    for (int bits : {32, 64}) {
        SCOPED_TRACE(bits);
        fixtures::WavFields fields;
        fields.channels = 1;
        fields.formatTag = bits == 32 ? 1 : 3;
        fields.bitsPerSample = static_cast<uint16_t>(bits);
        std::vector<int> expected;
        for (size_t i = 0; i < count; ++i) {
            double exact;
            if (bits == 32) {
                auto value = static_cast<int32_t>(next());
                for (int k = 0; k < 4; ++k)
                    fields.samples.push_back(uint8_t(uint32_t(value) >> (8 * k)));
                exact = value / 65536.0;
            } else {
                double value = (static_cast<int32_t>(next()) / 2147483648.0) * 0.9;
                uint64_t word;
                std::memcpy(&word, &value, 8);
                for (int k = 0; k < 8; ++k) fields.samples.push_back(uint8_t(word >> (8 * k)));
                exact = value * 32768;
            }
            expected.push_back(static_cast<int>(std::min(32767.0, std::floor(exact + 0.5))));
        }
        fixtures::TempDir dir;
        std::string in = dir.Write("wide.wav", fixtures::BuildWav(fields));
        CommandOutcome fixed =
            RunInProcess(tool::FixCommand, {"--no-dither", in, dir.Path() + "out.wav"});
        ASSERT_EQ(tool::kExitOk, fixed.status) << fixed.out << fixed.err;
        std::vector<int> written = SamplesOf(fixtures::ReadFile(dir.Path() + "out.wav"));
        ASSERT_EQ(expected.size(), written.size());
        size_t off = 0;
        for (size_t i = 0; i < count; ++i) off += expected[i] != written[i];
        EXPECT_EQ(0u, off);
    }
}

}  // namespace

namespace {

// Any Unicode name is written, read and checked by the tool itself on either system; where the
// module cannot open a name (it takes names through the system's code page, on Windows), check
// says exactly that, as a finding, and checks no other file. What the module says of a name it
// opened shows in UTF-8, as the tool holds names.
TEST(HostileFiles, TakesAnyUnicodeName) {
    struct Name {
        const char* name;
        bool inCodePage;  // on Windows; elsewhere the module opens any name
    };
    for (const Name& named : {Name{"caf\xC3\xA9.wav", true},
                              Name{"\xE6\x97\xA5\xE6\x9C\xAC.wav", false}}) {  // café, 日本
        SCOPED_TRACE(named.name);
        fixtures::TempDir dir;
        const std::string name = dir.Path() + named.name;
        dir.Write("ab.wav", Header(4000, Bytes(4000, 1)));
        tool::ReplacingFile file;
        ASSERT_TRUE(file.Create(name)) << file.Error();
        Bytes wav = Header(4000, Bytes(4000, 1));
        ASSERT_TRUE(file.Write(wav.data(), wav.size()));
        ASSERT_TRUE(file.Commit());
        std::string why;
        EXPECT_TRUE(tool::IsRegularFile(name, why)) << why;
        CommandOutcome checked = RunInProcess(tool::CheckCommand, {name});
        EXPECT_EQ(0u, checked.out.find(name)) << checked.out;
        EXPECT_EQ(std::string::npos, checked.out.find("ab.wav")) << checked.out;
        json report = CheckJson(name);
        std::string moduleName;
#if defined(_WIN32)
        const bool opens = named.inCodePage;
#else
        const bool opens = true;
#endif
        EXPECT_EQ(opens, tool::ModuleName(name, moduleName));
        EXPECT_EQ(opens ? tool::kExitOk : tool::kExitRejected, checked.status) << checked.out;
        const std::vector<std::string> said =
            opens ? std::vector<std::string>{} : std::vector<std::string>{"code-page-name"};
        EXPECT_EQ(said, Ids(report));
        EXPECT_EQ(opens ? 0u : 1u, report["problems"].get<unsigned>());
        if (opens) {
            EXPECT_EQ(name, report["module"][0]["text"]);
            EXPECT_NE(std::string::npos, checked.out.find("(opened) " + name)) << checked.out;
        } else {
            EXPECT_NE(std::string::npos,
                      checked.out.find("  problem: the module opens names in the system's code "
                                       "page"))
                << checked.out;
        }
        CommandOutcome fixed = RunInProcess(tool::FixCommand, {name, dir.Path() + "o.wav"});
        EXPECT_EQ(tool::kExitOk, fixed.status) << fixed.out << fixed.err;
    }
}

}  // namespace

namespace {

// RIFX, big-endian RIFF, and 64-bit integer PCM: read, and fixed into the plain WAV file the
// module plays.
TEST(HostileFiles, ReadsRifxAndSixtyFourBitIntegers) {
    fixtures::TempDir dir;
    Bytes samples;
    for (int i = 0; i < 1000; ++i) {
        auto value = static_cast<int16_t>(i * 30 - 15000);
        samples.push_back(static_cast<uint8_t>(value));
        samples.push_back(static_cast<uint8_t>(value >> 8));
    }
    // RIFX: the same file with every size, field and sample swapped.
    Bytes little = Header(static_cast<uint32_t>(samples.size()), samples);
    Bytes rifx = little;
    std::copy_n("RIFX", 4, rifx.begin());
    auto swap = [&rifx](size_t at, size_t width) {
        std::reverse(rifx.begin() + at, rifx.begin() + at + width);
    };
    swap(4, 4);
    swap(16, 4);
    for (size_t at : {20u, 22u, 32u, 34u}) swap(at, 2);
    swap(24, 4);
    swap(28, 4);
    swap(40, 4);
    for (size_t at = 44; at < rifx.size(); at += 2) swap(at, 2);
    std::string path = dir.Write("big.wav", rifx);
    json report = CheckJson(path);
    EXPECT_EQ((std::vector<std::string>{"rifx", "loop-click"}), Ids(report));
    CommandOutcome fixed = RunInProcess(tool::FixCommand, {path, dir.Path() + "out.wav"});
    EXPECT_EQ(tool::kExitOk, fixed.status) << fixed.out << fixed.err;
    EXPECT_EQ(little, fixtures::ReadFile(dir.Path() + "out.wav"));

    // 64-bit integers whose top 16 bits are the samples: rounded, they are the samples again.
    fixtures::WavFields wide;
    wide.channels = 2;
    wide.bitsPerSample = 64;
    for (size_t at = 0; at < samples.size(); at += 2) {
        wide.samples.insert(wide.samples.end(), 6, 0x11);
        wide.samples.push_back(samples[at]);
        wide.samples.push_back(samples[at + 1]);
    }
    std::string in = dir.Write("wide.wav", fixtures::BuildWav(wide));
    EXPECT_EQ("64-bit integer PCM", CheckJson(in)["format"]["encoding"]);
    fixed = RunInProcess(tool::FixCommand, {"--no-dither", in, dir.Path() + "out64.wav"});
    EXPECT_EQ(tool::kExitOk, fixed.status) << fixed.out << fixed.err;
    EXPECT_EQ(little, fixtures::ReadFile(dir.Path() + "out64.wav"));
}

}  // namespace

namespace {

// An AU file whose samples are said to start past its end: that reason alone, once.
TEST(HostileFiles, SaysAnAuDataOffsetPastTheEndOnce) {
    fixtures::TempDir dir;
    Bytes au = {'.', 's', 'n', 'd', 0, 1, 0x86, 0xA0, 0, 0, 0, 40,
                0,   0,   0,   3,   0, 0, 0xBB, 0x80, 0, 0, 0, 2};
    au.resize(72, 0);
    json report = CheckJson(dir.Write("past.au", au));
    EXPECT_EQ((std::vector<std::string>{"damaged-header"}), Ids(report));
    EXPECT_EQ("will-not-play", report["verdict"]);
}

}  // namespace
