// Every command line check prints is run on the file it was printed for, as a user pastes it, and
// what it makes must then pass check on the same channel. sox and ffmpeg run on the Linux builds
// only: the emulator that runs the Windows tests cannot start them.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "audio_builders.h"
#include "fixture_files.h"
#include "shell_command.h"
#include "tool_test_support.h"
#include "wav_builder.h"

namespace {

using fixtures::Bytes;
using nlohmann::json;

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

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Runs a printed line: sonaq-host's own in-process, the others through the shell.
bool RunLine(const std::string& line, std::string& said) {
    if (line.rfind("sonaq-host fix ", 0) == 0) {
        std::vector<std::string> words = Words(line);
        CommandOutcome fixed = RunInProcess(
            tool::FixCommand, std::vector<std::string>(words.begin() + 2, words.end()));
        said = fixed.out + fixed.err;
        return fixed.status == tool::kExitOk;
    }
    said = line;
    return Shell(line);
}

struct Advised {
    const char* name;
    Bytes bytes;
    std::vector<std::string> channel;  // the options that name the channel to check on
    bool needsFfmpeg = false;
};

TEST(AdviceLines, EveryPrintedLineWorksAndWhatItMakesPlays) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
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
    const std::vector<Advised> files = {
        {"tone.aiff", builders::BuildAiff(aiff), {}},
        {"voice.au", builders::BuildAu(au), {}},
        {"surround51.wav", Wav(48000, 6, {}, 0x3F), {"--bandwidth", "4"}},
        {"side51.wav", Wav(48000, 6, {}, 0x60F), {"--channels", "2"}},
        {"three.wav", Wav(48000, 3), {"--channels", "2"}},
        {"prompt16k.wav", Wav(16000, 1), {"--channels", "2"}},
        {"cd.wav", Wav(44100, 2), {}},
        {"trailing.wav", Wav(48000, 2, Bytes(1000, 0x55)), {}},
        {"partial.wav", PartialFrame(2, {0x12, 0x34}), {}},
        {"partial3.wav", PartialFrame(3, {0x12, 0x34, 0x56, 0x78}), {}},
        {"padded.wav", PaddedList(), {}},
        {"tone.w64", builders::BuildW64(w64), {}},
        {"tone.caf", builders::BuildCaf(caf), {}},
        {"prompt.flac", {}, {}, true},
        {"song.mp3", {}, {}, true},
    };
    for (const Advised& advised : files) {
        SCOPED_TRACE(advised.name);
        if (advised.needsFfmpeg && !haveFfmpeg) continue;
        fixtures::TempDir dir;
        std::string file = dir.Path() + advised.name;
        if (advised.needsFfmpeg) {
            std::string source = dir.Write("source.wav", Wav(22050, 1));
            ASSERT_TRUE(Shell("ffmpeg -y -i " + source + " " + file));
        } else {
            dir.Write(advised.name, advised.bytes);
        }
        std::vector<std::string> arguments = advised.channel;
        arguments.push_back("--json");
        arguments.push_back(file);
        CommandOutcome before = RunInProcess(tool::CheckCommand, arguments);
        EXPECT_EQ(tool::kExitRejected, before.status) << before.out;
        json report = json::parse(before.out)[0];
        std::vector<std::string> lines;
        for (const char* key : {"ffmpeg", "fix", "sox"}) {
            if (!report[key].is_null()) lines.push_back(report[key]);
        }
        ASSERT_FALSE(lines.empty()) << before.out;
        // The decode line and the fix line run in turn; the sox line is a second way on its own.
        std::string made = dir.Path() + advised.name;
        made = made.substr(0, made.rfind('.')) + "-fixed.wav";
        for (const std::string& line : lines) {
            SCOPED_TRACE(line);
            std::string said;
            ASSERT_TRUE(RunLine(line, said)) << said;
            if (line.rfind("ffmpeg ", 0) == 0) continue;
            std::vector<std::string> again = advised.channel;
            again.push_back(made);
            CommandOutcome after = RunInProcess(tool::CheckCommand, again);
            EXPECT_EQ(tool::kExitOk, after.status) << after.out;
            std::remove(made.c_str());
        }
    }
}

}  // namespace
