// Every command line check prints is run on the file it was printed for, as a user pastes it from
// the report into the shell of the build (bash, or cmd.exe), twice; what it makes must then pass
// check on the same channel. Where check leaves a line out, it says why. sox and ffmpeg run on the
// Linux builds only: the emulator that runs the Windows tests cannot start them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#if defined(_WIN32)
#include <process.h>
#include <stdlib.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "audio_builders.h"
#include "cli/shown_text.h"
#include "fixture_files.h"
#include "formats/input_file.h"
#include "module_loader.h"
#include "shell_command.h"
#include "tool_test_support.h"
#include "util/native_path.h"
#include "wav_builder.h"

namespace {

using fixtures::Bytes;
using nlohmann::json;
namespace fs = std::filesystem;

// 16-bit big- or little-endian samples of a chord of `channels` tones, loud and never silent, with
// fades so that no loop clicks.
Bytes Chord(uint32_t rate, uint16_t channels, double seconds, bool bigEndian = false) {
    Bytes out;
    const size_t frames = static_cast<size_t>(rate * seconds);
    for (size_t i = 0; i < frames; ++i) {
        double fade = std::min(1.0, std::min(i, frames - 1 - i) / (0.01 * rate));
        for (uint16_t c = 0; c < channels; ++c) {
            double t = static_cast<double>(i) / rate;
            double value = 0.4 * fade * std::sin(2 * 3.14159265358979 * (300 + 110 * c) * t);
            auto sample = static_cast<int16_t>(std::lround(value * 32767));
            uint8_t low = static_cast<uint8_t>(sample), high = static_cast<uint8_t>(sample >> 8);
            out.push_back(bigEndian ? high : low);
            out.push_back(bigEndian ? low : high);
        }
    }
    return out;
}

fixtures::WavFields ChordFields(uint32_t rate, uint16_t channels) {
    fixtures::WavFields fields;
    fields.sampleRate = rate;
    fields.channels = channels;
    fields.samples = Chord(rate, channels, 0.5);
    return fields;
}

Bytes Wav(uint32_t rate, uint16_t channels, Bytes trailer = {}, uint32_t mask = 0) {
    fixtures::WavFields fields = ChordFields(rate, channels);
    fields.trailer = std::move(trailer);
    if (mask != 0) {
        fields.formatTag = 0xFFFE;
        fields.fmtSize = 40;
        fields.fmtExtension = fixtures::ExtensibleExtension(16, mask, 1);
    }
    return fixtures::BuildWav(fields);
}

// A chord whose data ends in part of a frame, as a writer stopped mid-frame leaves it.
Bytes PartialFrame(uint16_t channels, Bytes partial) {
    fixtures::WavFields fields = ChordFields(48000, channels);
    fields.samples.insert(fields.samples.end(), partial.begin(), partial.end());
    return fixtures::BuildWav(fields);
}

// An odd-sized LIST chunk before the data, with the pad byte RIFF puts after it.
Bytes PaddedList() {
    fixtures::WavFields fields = ChordFields(48000, 2);
    Bytes padded(25, 'i');
    padded.push_back(0);
    fields.chunksBeforeData = {{"LIST", 25u, padded}};
    return fixtures::BuildWav(fields);
}

// The header of 8-bit mono samples at 8 kHz, `bytes` of them: in 16-bit stereo at 48 kHz they
// take 24 times as many.
Bytes EightBitHeader(uint32_t bytes) {
    fixtures::WavFields fields;
    fields.sampleRate = 8000;
    fields.channels = 1;
    fields.bitsPerSample = 8;
    fields.dataSize = bytes;
    return fixtures::BuildWav(fields);
}

// Writes a file under a UTF-8 name, made sparse to `size` when that is larger than the bytes.
void WriteNamed(const std::string& name, const Bytes& bytes, uint64_t size = 0) {
    std::FILE* file = tool::OpenFile(name, "wb");
    ASSERT_NE(nullptr, file) << name;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    if (size > bytes.size()) {
#if defined(_WIN32)
        _fseeki64(file, static_cast<int64_t>(size - 1), SEEK_SET);
#else
        fseeko(file, static_cast<off_t>(size - 1), SEEK_SET);
#endif
        std::fputc(0, file);
    }
    std::fclose(file);
}

// Runs `line` as the user's shell runs it, with the tool where the shell finds it; its output goes
// to `log`.
int RunAsTyped(const std::string& line, const std::string& log) {
#if defined(_WIN32)
    // The C runtime hands the line to cmd.exe, as a user types it there.
    return _wsystem(tool::Wide(line + " >" + log + " 2>&1").c_str());
#else
    pid_t child = fork();
    if (child == 0) {
        std::FILE* out = std::freopen(log.c_str(), "w", stdout);
        if (out == nullptr || dup2(fileno(stdout), 2) < 0) _exit(126);
        execlp("bash", "bash", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
}

// The tool's folder first on the search path, for the whole test.
void PutTheToolOnThePath() {
    static const bool put = [] {
        const std::string folder = host::ExecutableDirectory();
#if defined(_WIN32)
        const std::string path = folder + ";" + std::getenv("PATH");
        return _putenv_s("PATH", path.c_str()) == 0;
#else
        const std::string path = folder + ":" + std::getenv("PATH");
        return setenv("PATH", path.c_str(), 1) == 0;
#endif
    }();
    ASSERT_TRUE(put);
}

// The lines of the text report as the tool shows them, control characters escaped: decode, fix
// (or then), sox, in the order they are printed.
std::vector<std::string> PrintedLines(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    {
        tool::ShownText shown(out);
        tool::CheckCommand(arguments, out, err);
    }
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) {
        for (const char* label : {"  decode: ", "  fix:    ", "  then:   ", "  or with sox: "}) {
            if (line.rfind(label, 0) == 0) lines.push_back(line.substr(std::string(label).size()));
        }
    }
    return lines;
}

bool Runs(const std::string& line, bool haveFfmpeg) {
    if (line.rfind("sonaq-host ", 0) == 0) return true;
#if defined(_WIN32)
    (void)haveFfmpeg;
    return false;
#else
    return line.rfind("sox ", 0) == 0 ? HaveSox() : haveFfmpeg;
#endif
}

std::set<std::string> FixedFiles() {
    std::set<std::string> made;
    for (const auto& entry : fs::directory_iterator(".")) {
        const std::string name = entry.path().filename().u8string();
        if (name.size() > 10 && name.substr(name.size() - 10) == "-fixed.wav") made.insert(name);
    }
    return made;
}

// Runs the test in a folder of its own, and leaves it again before the folder goes.
class InFolder {
  public:
    explicit InFolder(const std::string& folder) : before_(fs::current_path()) {
        fs::current_path(fs::u8path(folder));
    }
    ~InFolder() { fs::current_path(before_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    fs::path before_;
};

struct Advised {
    std::string name;  // as the user gives it, in the folder the test runs in
    Bytes bytes;
    std::vector<std::string> channel;  // the options that name the channel to check on
    bool needsFfmpeg = false;
    const char* withheld = nullptr;  // the start of a reason a line is left out for
    uint64_t size = 0;               // the file made sparse to this size
    const char* decoy = nullptr;     // a file beside it that is no audio
};

TEST(AdviceLines, EveryPrintedLineRunsAsPrintedAndWhatItMakesPlays) {
    PutTheToolOnThePath();
    const bool haveFfmpeg = Shell("ffmpeg -version");
    builders::AiffFields aiff;
    aiff.channels = 2;
    aiff.rate = 48000;
    aiff.samples = Chord(48000, 2, 0.5, true);
    builders::AuFields au;
    au.rate = 48000;
    au.channels = 2;
    au.samples = Chord(48000, 2, 0.5, true);
    builders::W64Fields w64;
    w64.samples = Chord(48000, 2, 0.5);
    builders::CafFields caf;
    caf.samples = Chord(48000, 2, 0.5, true);
    const Bytes cd = Wav(44100, 2);
    const std::vector<Advised> files = {
        {"tone.aiff", builders::BuildAiff(aiff), {}},
        {"voice.au", builders::BuildAu(au), {}},
        {"surround51.wav", Wav(48000, 6, {}, 0x3F), {"--bandwidth", "4"}},
        {"side51.wav", Wav(48000, 6, {}, 0x60F), {"--channels", "2"}},
        {"three.wav", Wav(48000, 3), {"--channels", "2"}},
        {"prompt16k.wav", Wav(16000, 1), {"--channels", "2"}},
        {"cd.wav", cd, {}},
        {"trailing.wav", Wav(48000, 2, Bytes(1000, 0x55)), {}},
        {"partial.wav", PartialFrame(2, {0x12, 0x34}), {}},
        {"partial3.wav", PartialFrame(3, {0x12, 0x34, 0x56, 0x78}), {}},
        {"padded.wav", PaddedList(), {}},
        {"tone.w64", builders::BuildW64(w64), {}},
        {"tone.caf", builders::BuildCaf(caf), {}},
        {"prompt.flac", {}, {}, true},
        {"song.mp3", {}, {}, true},
        // Names as users have them: each line runs as printed all the same.
        {"-take1.wav", cd, {}},
        {"%PATH% at 100%%.wav", cd, {}},
        {"a[1].wav", cd, {}, false, nullptr, 0, "a1.wav"},
        {"-song.mp3", {}, {}, true},
#if defined(_WIN32)
        // The module opens names through the code page: OUT gets one it can open; sox, which
        // opens names so too, gets no line.
        {"\xE6\x97\xA5\xE6\x9C\xAC.wav", cd, {}, false, "no sox line: sox opens names"},
        {"\xE6\x97\xA5\xE6\x9C\xAC/cd.wav",
         cd,
         {},
         false,
         "no fix or sox line: the module opens names in the system's code page"},
#else
        {"\xE6\x97\xA5\xE6\x9C\xAC.wav", cd, {}},
        {"\x1b[1mbold.wav", cd, {}},
        {"|tee.wav", cd, {}},
        {"it's \"a\" \\test.wav", cd, {}},
        {"live:take.mp3", {}, {}, true},
        // A name a folder holds, whose OUT would be too long for one.
        {std::string(249, 'x') + ".wav", cd, {}, false, "no fix or sox line: the name it writes"},
#endif
        // Samples that in 16 bits would not fit one WAV file: fix would refuse them.
        {"long.wav",
         EightBitHeader(180000000),
         {"--channels", "2"},
         false,
         "no fix or sox line: in 16 bits its samples would take 4 320 000 000 bytes",
         44 + 180000000ull},
    };
    for (const Advised& advised : files) {
        SCOPED_TRACE(advised.name);
        if (advised.needsFfmpeg && !haveFfmpeg) continue;
        fixtures::TempDir dir;
        InFolder inside(dir.Path());
        const std::string file = advised.name;
        if (file.find('/') != std::string::npos) {
            ASSERT_TRUE(tool::MakeDirectory(file.substr(0, file.find('/'))));
        }
        if (advised.needsFfmpeg) {
            const std::string made = "source" + file.substr(file.rfind('.'));
            WriteNamed("source.wav", Wav(22050, 1));
            ASSERT_TRUE(Shell("ffmpeg -y -i source.wav " + made));
            fs::rename(made, fs::u8path(file));
        } else {
            WriteNamed(file, advised.bytes, advised.size);
        }
        if (advised.decoy != nullptr) WriteNamed(advised.decoy, Bytes{'n', 'o', 't', 'e', 's'});
        std::vector<std::string> arguments = advised.channel;
        arguments.insert(arguments.end(), {"--json", "--", file});
        CommandOutcome before = RunInProcess(tool::CheckCommand, arguments);
        EXPECT_EQ(tool::kExitRejected, before.status) << before.out;
        json report = json::parse(before.out)[0];
        std::vector<std::string> withheld = report["lines_withheld"];
        if (advised.withheld == nullptr) {
            EXPECT_EQ(std::vector<std::string>{}, withheld);
        } else {
            ASSERT_EQ(1u, withheld.size()) << before.out;
            EXPECT_EQ(0u, withheld[0].find(advised.withheld)) << withheld[0];
        }

        // The lines as the text shows them, the same as the JSON holds.
        arguments.erase(arguments.end() - 3);
        const std::vector<std::string> lines = PrintedLines(arguments);
        std::vector<std::string> inJson;
        for (const char* key : {"ffmpeg", "fix", "sox"}) {
            if (!report[key].is_null()) inJson.push_back(report[key]);
        }
        EXPECT_EQ(inJson, lines);
        ASSERT_TRUE(!lines.empty() || advised.withheld != nullptr) << before.out;
        // The decode line and the fix line run in turn; the sox line is a second way on its own.
        for (const std::string& line : lines) {
            SCOPED_TRACE(line);
            if (!Runs(line, haveFfmpeg)) continue;
            for (const char* time : {"once", "again"}) {
                SCOPED_TRACE(time);
                const int status = RunAsTyped(line, "said.txt");
                const Bytes said = fixtures::ReadFile("said.txt");
                EXPECT_EQ(0, status) << std::string(said.begin(), said.end());
            }
            if (line.rfind("ffmpeg ", 0) == 0) continue;
            const std::set<std::string> made = FixedFiles();
            EXPECT_EQ(1u, made.size());
            for (const std::string& out : made) {
                std::vector<std::string> again = advised.channel;
                again.insert(again.end(), {"--", out});
                CommandOutcome after = RunInProcess(tool::CheckCommand, again);
                EXPECT_EQ(tool::kExitOk, after.status) << after.out;
                fs::remove(fs::u8path(out));
            }
        }
    }
}

}  // namespace
