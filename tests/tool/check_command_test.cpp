#include "fixture_files.h"
#include "module_texts.h"
#include "tool_test_support.h"

namespace {

using fixtures::Ramp;

CommandOutcome Check(const std::vector<std::string>& arguments) {
    return RunInProcess(tool::CheckCommand, arguments);
}

struct CheckCase {
    const char* what;
    fixtures::WavFields fields;
    bool accepted;
    const char* finding;  // a part of the one note expected, or null for none
};

fixtures::WavFields Fields(void (*change)(fixtures::WavFields&)) {
    fixtures::WavFields fields;
    fields.samples = Ramp(64);
    change(fields);
    return fields;
}

TEST(CheckCommand, TellsWhetherTheModuleTakesAFileAndWhatToKnowAboutIt) {
    const CheckCase cases[] = {
        {"plain", Fields([](fixtures::WavFields&) {}), true, nullptr},
        {"trailing chunk",
         Fields([](fixtures::WavFields& s) { s.trailer = {'L', 'I', 'S', 'T', 2, 0, 0, 0, 1, 2}; }),
         true, "10 bytes after the data chunk (LIST) would be streamed as samples"},
        {"odd data", Fields([](fixtures::WavFields& s) { s.samples = Ramp(63); }), true,
         "odd number of bytes from the first sample to the end (63)"},
        {"declared too large", Fields([](fixtures::WavFields& s) { s.dataSize = 1000; }), true,
         "the data chunk declares 1000 bytes but the file holds 64"},
        {"extensible", Fields([](fixtures::WavFields& s) {
             s.formatTag = 0xFFFE;
             s.fmtSize = 40;
         }),
         false, "extensible format header (tag 0xFFFE)"},
        {"44.1 kHz", Fields([](fixtures::WavFields& s) { s.sampleRate = 44100; }), true,
         "sample rate 44100 Hz differs from the channel's 48000 Hz"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::TempDir dir;
        std::string file = dir.Write("f.wav", fixtures::BuildWav(c.fields));
        CommandOutcome outcome = Check({file});
        EXPECT_EQ(c.accepted ? tool::kExitOk : tool::kExitRejected, outcome.status) << outcome.out;
        std::vector<std::string> notes;
        for (const std::string& line : outcome.OutLines()) {
            if (line.rfind("  note:", 0) == 0) notes.push_back(line);
        }
        if (c.finding == nullptr) {
            EXPECT_TRUE(notes.empty()) << outcome.out;
        } else {
            ASSERT_EQ(1u, notes.size()) << outcome.out;
            EXPECT_NE(std::string::npos, notes[0].find(c.finding)) << notes[0];
        }
        EXPECT_EQ(c.accepted ? "  accepted" : "  REJECTED", outcome.OutLines().back());
    }
}

TEST(CheckCommand, ShowsTheModulesOwnLinesAndFailsWhenAnyFileIsRejected) {
    fixtures::TempDir dir;
    std::string good =
        dir.Write("good.wav", fixtures::BuildWav(Fields([](fixtures::WavFields&) {})));
    std::string mono = dir.Write(
        "mono.wav", fixtures::BuildWav(Fields([](fixtures::WavFields& s) { s.channels = 1; })));
    CommandOutcome outcome = Check({"--bandwidth", "4", good, mono});
    EXPECT_EQ(tool::kExitRejected, outcome.status);
    EXPECT_NE(std::string::npos,
              outcome.out.find("  module: error    " + texts::Line(texts::kChannels)))
        << outcome.out;

    // Without --bandwidth the stream takes the file's own channel count.
    EXPECT_EQ(tool::kExitOk, Check({mono}).status);
}

TEST(CheckCommand, WarnsOfARawNameOnARiffFile) {
    fixtures::TempDir dir;
    std::string file = dir.Write("f.raw", fixtures::BuildWav(Fields([](fixtures::WavFields&) {})));
    CommandOutcome outcome = Check({file});
    EXPECT_EQ(tool::kExitOk, outcome.status);
    EXPECT_NE(std::string::npos, outcome.out.find("starts with a RIFF header")) << outcome.out;
}

}  // namespace
