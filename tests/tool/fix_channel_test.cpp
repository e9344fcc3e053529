// fix on the user's channel: channel counts mapped, a telephone prompt made to play on a 48 kHz
// stereo stream, and batches of files each written on its own.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "audio_builders.h"
#include "fixture_files.h"
#include "tool_test_support.h"
#include "wav_builder.h"

namespace {

using fixtures::Bytes;
using json = nlohmann::json;

// Runs fix inside the test process, so a test can read the status, the output and the errors from
// one outcome.
CommandOutcome Fix(const std::vector<std::string>& arguments) {
    return RunInProcess(tool::FixCommand, arguments);
}

// Builds a 16-bit WAV from interleaved samples given as plain ints, so {1, 2} is one stereo frame
// or two mono ones. Each value must fit 16 bits, since only its two lowest bytes are kept.
Bytes Wav16(uint16_t channels, const std::vector<int>& samples, uint32_t rate = 48000,
            uint32_t mask = 0) {
    fixtures::WavFields fields;
    fields.channels = channels;
    fields.sampleRate = rate;
    for (int sample : samples) {
        // WAV stores the low byte first: -7 is 0xFFF9 and goes in as F9, then FF.
        fields.samples.push_back(static_cast<uint8_t>(sample));
        fields.samples.push_back(static_cast<uint8_t>(sample >> 8));
    }
    // A speaker mask has a place only in the extensible format, tag 0xFFFE, whose fmt chunk is 40
    // bytes. Left at 0, the mask leaves the file a header that says nothing of which speaker a
    // channel is for.
    if (mask != 0) {
        fields.formatTag = 0xFFFE;
        fields.fmtSize = 40;
        fields.fmtExtension = fixtures::ExtensibleExtension(16, mask, 1);
    }
    return fixtures::BuildWav(fields);
}

TEST(FixChannels, MapsTheFileOntoTheChannelsAsked) {
    // `written` holds the interleaved samples expected in the output file, and `said` a piece of
    // text that must stand somewhere in what fix prints.
    struct Case {
        const char* what;
        Bytes in;
        std::vector<std::string> options;
        std::vector<int> written;
        const char* said;
    };
    // The mean of 100 and 201 is 150.5 and is expected as 151, that of -3 and -4 is -3.5 and is
    // expected as -3: halves round upwards. Dither is off there because it would blur such exact
    // values. --map counts the file's channels from 1 and takes 0 for silence, so "2,1,0" turns
    // the frame {1, 2} into {2, 1, 0}. Mask 0x3F names six speakers, which is how the third can be
    // reported as front centre.
    const Case cases[] = {
        {"mono copied to stereo",
         Wav16(1, {100, -7}),
         {"--channels", "2"},
         {100, 100, -7, -7},
         "mapped 1 channel onto 2: from 1, 1"},
        {"stereo into mono, the mean",
         Wav16(2, {100, 201, -3, -4}),
         {"--channels", "1", "--no-dither"},
         {151, -3},
         "mixed 2 channels into one"},
        {"--bandwidth names the channel", Wav16(1, {5}), {"--bandwidth", "4"}, {5, 5}, "onto 2"},
        {"the first two of six",
         Wav16(6, {1, 2, 3, 4, 5, 6}, 48000, 0x3F),
         {"--map", "1,2"},
         {1, 2},
         "left out channel 3 (front centre)"},
        {"swapped, with silence",
         Wav16(2, {1, 2}),
         {"--map", "2,1,0"},
         {2, 1, 0},
         "from 2, 1, silence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that an out.wav left by one case cannot pass for the
        // result of the next.
        fixtures::TempDir dir;
        std::vector<std::string> arguments = c.options;
        arguments.push_back(dir.Write("in.wav", c.in));
        arguments.push_back(dir.Path() + "out.wav");
        CommandOutcome outcome = Fix(arguments);
        EXPECT_EQ(tool::kExitOk, outcome.status) << outcome.out << outcome.err;
        EXPECT_EQ(c.written, SamplesOf(fixtures::ReadFile(dir.Path() + "out.wav")));
        EXPECT_NE(std::string::npos, outcome.out.find(c.said)) << outcome.out;
        // Comparing the position with 0 ties the text to the start of the last line; the verdict
        // for a file that fails begins with other words.
        EXPECT_EQ(0u, outcome.OutLines().back().find("  plays as intended")) << outcome.out;
        EXPECT_NE(std::string::npos, outcome.OutLines().back().find(" on a 48 000 Hz channel"))
            << outcome.out;
    }
}

// What the command line leaves the file keeps, said before the file is written, and the last
// line names the channel it was checked on; a rate no channel has is said to play at the wrong
// speed.
TEST(FixChannels, NamesTheChannelItCheckedOn) {
    // `kept` and `last` are compared as whole lines, so any change of wording in what fix prints
    // must be made here too.
    struct Case {
        uint32_t rate;
        std::vector<std::string> options;
        int status;
        const char* kept;  // nullptr: no such line
        const char* last;
    };
    // Bandwidth is 2 for each channel here: 2 for one channel, 4 for two. 22 050 Hz is a rate no
    // channel has, so that file is judged on the default 48 000 Hz and rejected. With "--map 1,1"
    // the map itself settles the channel count and --rate the rate, so nothing is left to the file
    // and no line about keeping is expected.
    const Case cases[] = {
        {44100,
         {},
         tool::kExitOk,
         "  no --rate or --channels given: kept the file's own rate, 44 100 Hz, and its 1 channel",
         "  plays as intended on a 44 100 Hz channel of bandwidth 2 (1 channel; the rate from the "
         "file, the bandwidth from the file)"},
        {22050,
         {},
         tool::kExitRejected,
         "  no --rate or --channels given: kept the file's own rate, 22 050 Hz, and its 1 channel",
         "  WILL NOT PLAY AS INTENDED on a 48 000 Hz channel of bandwidth 2 (1 channel; the rate "
         "by default, the bandwidth from the file): at 22 050 Hz it plays at the wrong speed on "
         "every channel; give --rate 44100 or --rate 48000"},
        {44100,
         {"--channels", "2"},
         tool::kExitOk,
         "  no --rate given: kept the file's own rate, 44 100 Hz",
         "  plays as intended on a 44 100 Hz channel of bandwidth 4 (2 channels; the rate from "
         "the file, the bandwidth given)"},
        {44100,
         {"--rate", "48000"},
         tool::kExitOk,
         "  no --channels given: kept the file's own 1 channel",
         "  plays as intended on a 48 000 Hz channel of bandwidth 2 (1 channel; the rate given, "
         "the bandwidth from the file)"},
        {44100,
         {"--rate", "48000", "--map", "1,1"},
         tool::kExitOk,
         nullptr,
         "  plays as intended on a 48 000 Hz channel of bandwidth 4 (2 channels; the rate given, "
         "the bandwidth from the file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.options.size() << " options");
        fixtures::TempDir dir;
        std::vector<std::string> arguments = c.options;
        arguments.push_back(dir.Write("in.wav", Wav16(1, {10000, -10000, 10000}, c.rate)));
        arguments.push_back(dir.Path() + "out.wav");
        CommandOutcome outcome = Fix(arguments);
        EXPECT_EQ(c.status, outcome.status);
        const std::vector<std::string> lines = outcome.OutLines();
        EXPECT_EQ(c.last, lines.back());
        // Among what fix did to the file, before it is written and judged.
        const auto wrote = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("wrote ", 0) == 0;
        });
        // The search stops at the "wrote " line, so a line about keeping that came after it would
        // count as absent and fail the case.
        const auto kept = std::find_if(lines.begin(), wrote, [](const std::string& line) {
            return line.find(" given: kept the file's own ") != std::string::npos;
        });
        // Where nothing was found, `kept` equals `wrote`, which may be the end of the list; it is
        // therefore read only when the two differ.
        EXPECT_EQ(c.kept != nullptr ? c.kept : "(none)", kept == wrote ? "(none)" : *kept)
            << outcome.out;
    }
}

// Six channels do not say by themselves which two are wanted, so fix must refuse, name the --map
// that would settle it, and leave no output. An empty read stands for a file that was not written.
TEST(FixChannels, RefusesAChannelCountItCannotMapByItself) {
    fixtures::TempDir dir;
    std::string in = dir.Write("six.wav", Wav16(6, {1, 2, 3, 4, 5, 6}));
    CommandOutcome outcome = Fix({"--channels", "2", in, dir.Path() + "out.wav"});
    EXPECT_EQ(tool::kExitRejected, outcome.status);
    EXPECT_NE(std::string::npos, outcome.err.find("--map 1,2")) << outcome.err;
    EXPECT_TRUE(fixtures::ReadFile(dir.Path() + "out.wav").empty());
}

// A mono 16 kHz µ-law prompt, checked for a 48 kHz stereo stream, fixed with the line check
// gives, and checked again: nothing left to mend.
TEST(FixChannels, MakesATelephonePromptPlayOnAStereo48kChannel) {
    fixtures::TempDir dir;
    fixtures::WavFields fields;
    // Format tag 7 is µ-law, which holds one sample in each byte.
    fields.formatTag = 7;
    fields.bitsPerSample = 8;
    fields.channels = 1;
    fields.sampleRate = 16000;
    // Quiet noise: codes of the four lowest segments, both signs.
    for (int i = 0; i < 1600; ++i) {
        // Bit 7 of the code is the sign, and µ-law codes are stored inverted, so a set bit 6 keeps
        // to the four lowest segments. The step of 7 walks the low six bits through varied values:
        // i = 1 gives 0xC7, i = 10 gives 0x46.
        fields.samples.push_back(
            static_cast<uint8_t>((i % 2 == 0 ? 0x40 : 0xC0) | ((i * 7) & 0x3F)));
    }
    std::string prompt = dir.Write("prompt.wav", fixtures::BuildWav(fields));
    // This is the output name check proposes, the prompt's own with "-fixed" before the extension;
    // the fix line compared below relies on it.
    std::string fixed = dir.Path() + "prompt-fixed.wav";

    CommandOutcome before =
        RunInProcess(tool::CheckCommand, {"--json", "--bandwidth", "4", "--rate", "48000", prompt});
    // The report is an array with an entry for each file, and one file was given.
    json report = json::parse(before.out)[0];
    // A set makes the comparison independent of the order of the findings, while an extra or a
    // missing one still fails it.
    std::set<std::string> ids;
    for (const json& finding : report["findings"]) ids.insert(finding["id"]);
    EXPECT_EQ((std::set<std::string>{"not-16-bit", "rate-mismatch", "channel-mismatch"}), ids);
    EXPECT_EQ("8-bit µ-law", report["format"]["encoding"]);
    EXPECT_FALSE(report["levels"].is_null());
#if !defined(_WIN32)
    EXPECT_EQ("sonaq-host fix --rate 48000 --channels 2 " + prompt + " " + fixed, report["fix"]);
#endif

    // The same options as in the line check gave, passed as separate arguments.
    CommandOutcome fix = Fix({"--rate", "48000", "--channels", "2", prompt, fixed});
    EXPECT_EQ(tool::kExitOk, fix.status) << fix.out << fix.err;
    const std::string last = fix.OutLines().back();
    EXPECT_EQ(0u, last.find("  plays as intended")) << last;
    EXPECT_NE(std::string::npos,
              last.find("on a 48 000 Hz channel of bandwidth 4 (2 channels; the rate given, the "
                        "bandwidth given)"))
        << last;
    std::vector<int> written = SamplesOf(fixtures::ReadFile(fixed));
    // 1600 frames at 16 000 Hz last 0.1 s, which is 4800 frames at 48 000 Hz, each of two samples.
    EXPECT_EQ(2u * 4800, written.size());
    // Both channels come from one, so they must agree exactly in every frame, not just nearly.
    for (size_t i = 0; i + 1 < written.size(); i += 2) ASSERT_EQ(written[i], written[i + 1]);

    CommandOutcome after =
        RunInProcess(tool::CheckCommand, {"--json", "--bandwidth", "4", "--rate", "48000", fixed});
    json again = json::parse(after.out)[0];
    EXPECT_TRUE(again["accepted"]);
    // Its samples are noise: resampled, a loop of it may click, which is no matter for fix.
    for (const json& finding : again["findings"]) EXPECT_EQ("loop-click", finding["id"]);
    // A loop click alone must not lead check to propose another fix.
    EXPECT_TRUE(again["fix"].is_null());
}

// The bad file stands between two good ones, so prompt.wav can appear only if the batch goes on
// after a failure. The status is still that of the failure, though two files succeeded.
TEST(FixBatch, WritesEachFileOnItsOwnAndReportsTheWorst) {
    fixtures::TempDir in;
    fixtures::TempDir out;
    std::string good = in.Write("good.wav", Wav16(2, {1, 2}));
    builders::AuFields au;
    au.rate = 48000;
    au.channels = 2;
    // AU stores the high byte first, so these bytes are the samples 1 and 2, the same as in the
    // WAV.
    au.samples = {0, 1, 0, 2};
    std::string prompt = in.Write("prompt.au", builders::BuildAu(au));
    std::string bad = in.Write("bad.wav", Bytes(40, 1));
    CommandOutcome outcome = Fix({"--out-dir", out.Path(), good, bad, prompt});
    EXPECT_EQ(tool::kExitRejected, outcome.status);
    EXPECT_EQ((std::vector<int>{1, 2}), SamplesOf(fixtures::ReadFile(out.Path() + "good.wav")));
    // The output takes the input's base name with the extension .wav, whatever the input's format
    // was.
    EXPECT_EQ((std::vector<int>{1, 2}), SamplesOf(fixtures::ReadFile(out.Path() + "prompt.wav")));
    EXPECT_TRUE(fixtures::ReadFile(out.Path() + "bad.wav").empty());
    EXPECT_NE(std::string::npos, outcome.err.find("bad.wav: not a WAV, AIFF, AU, W64 or CAF file"));
    // One line for each of the two files fixed, then the summary; the refusal of bad.wav is looked
    // for among the errors instead.
    EXPECT_EQ(3u, outcome.OutLines().size()) << outcome.out;
    EXPECT_EQ("2 of 3 files fixed, playing as intended, in " + out.Path(),
              outcome.OutLines().back());
}

// --out-dir makes the folder it names in a parent that exists, and says why it cannot otherwise.
TEST(FixBatch, MakesTheFolderItIsGiven) {
    fixtures::TempDir in;
    std::string good = in.Write("good.wav", Wav16(2, {1, 2}));
    CommandOutcome made = Fix({"--out-dir", in.Path() + "fixed", good});
    EXPECT_EQ(tool::kExitOk, made.status) << made.out << made.err;
    EXPECT_EQ((std::vector<int>{1, 2}),
              SamplesOf(fixtures::ReadFile(in.Path() + "fixed/good.wav")));
    // Two parents are missing here, and only the last folder of a path is made. The error must
    // name the folder, not the input file.
    const std::string deep = in.Path() + "no/such/fixed";
    CommandOutcome refused = Fix({"--out-dir", deep, good});
    EXPECT_EQ(tool::kExitSystem, refused.status);
    EXPECT_EQ("sonaq-host: " + deep + ": No such file or directory\n", refused.err);
    // The file goes first, since a folder has to be empty before it can be removed.
    std::remove((in.Path() + "fixed/good.wav").c_str());
    std::remove((in.Path() + "fixed").c_str());
}

TEST(FixBatch, RefusesClashesBeforeWritingAnything) {
    fixtures::TempDir in;
    std::string wav = in.Write("song.wav", Wav16(2, {1, 2}));
    // Only the names matter for the clash: song.wav and song.aiff would both become song.wav in
    // the output folder.
    std::string aiff = in.Write("song.aiff", Wav16(2, {3, 4}));
    fixtures::TempDir out;
    CommandOutcome clash = Fix({"--out-dir", out.Path(), wav, aiff});
    EXPECT_EQ(tool::kExitUsage, clash.status);
    EXPECT_NE(std::string::npos, clash.err.find("would both be written to")) << clash.err;
    // Not even the first of the two may be written: the clash has to be found before any file is
    // begun.
    EXPECT_TRUE(fixtures::ReadFile(out.Path() + "song.wav").empty());

    // Into the inputs' own directory: the WAV file would be written over itself.
    CommandOutcome over = Fix({"--out-dir", in.Path(), wav});
    EXPECT_EQ(tool::kExitUsage, over.status);
    EXPECT_NE(std::string::npos, over.err.find("fix never writes over its input")) << over.err;
    // The whole file is compared, so that even a rewrite with a changed header would show.
    EXPECT_EQ(Wav16(2, {1, 2}), fixtures::ReadFile(wav));
}

}  // namespace
