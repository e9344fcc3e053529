// What each command says when the system stops it, in the system's words and with status 3, the
// same on both builds: an input the user may not read, and an output that names a directory,
// said before anything is played or compared.
#include <filesystem>

#include "fixture_files.h"
#include "tool_test_support.h"
#include "unreadable_file.h"
#include "wav_builder.h"

namespace {

using Words = std::vector<std::string>;

struct Said {
    const char* what;
    tool::CommandFunction command;
    Words arguments;
    std::string line;  // the error stream begins with it
};

class SystemReasons : public testing::Test {
  protected:
    SystemReasons() {
        fixtures::WavFields fields;
        fields.samples = fixtures::Sine16(4800, 2, 0.5);
        tone_ = dir_.Write("tone.wav", fixtures::BuildWav(fields));
    }

    // Each command's status and first lines; nothing on the output stream where the command
    // stops before its work.
    void Expect(const std::vector<Said>& cases, bool quiet) {
        for (const Said& c : cases) {
            SCOPED_TRACE(c.what);
            CommandOutcome outcome = RunInProcess(c.command, c.arguments);
            EXPECT_EQ(tool::kExitSystem, outcome.status) << outcome.err;
            EXPECT_EQ(0u, outcome.err.find(c.line)) << outcome.err;
            if (quiet) {
                EXPECT_EQ("", outcome.out);
            }
        }
    }

    fixtures::TempDir dir_;
    std::string tone_;
};

// The module, asked first, could only say that it cannot open the file.
TEST_F(SystemReasons, AnInputTheUserMayNotReadIsRefusedAsSuch) {
    const std::string locked = dir_.Write("locked.wav", fixtures::ReadFile(tone_));
    const std::string out = dir_.Path() + "out.wav";
    const std::string said = "sonaq-host: " + locked + ": Permission denied\n";
    UnreadableFile unreadable(locked);
    Expect(
        {
            {"play", tool::PlayCommand, {locked}, said},
            {"play --next", tool::PlayCommand, {"--next", locked, tone_}, said},
            {"bench", tool::BenchCommand, {locked}, said},
            {"check", tool::CheckCommand, {locked}, said},
            {"fix", tool::FixCommand, {locked, out}, said},
            {"compare", tool::CompareCommand, {locked, tone_}, said},
            {"run", tool::RunCommand, {locked}, said},
        },
        true);
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(SystemReasons, AnOutputThatIsADirectoryIsRefusedBeforeTheWork) {
    const std::string folder = dir_.Path() + "folder";
    const std::string picture = dir_.Path() + "picture.svg";
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory(picture);
    const std::string inFolder = "sonaq-host: " + folder + ": Is a directory";
    const std::string inPicture = "sonaq-host: " + picture + ": Is a directory\n";
    Expect(
        {
            {"play --out", tool::PlayCommand, {"--out", folder, tone_}, inFolder + "\n"},
            {"play --out-wav", tool::PlayCommand, {"--out-wav", folder, tone_}, inFolder + "\n"},
            {"play --out-bus", tool::PlayCommand, {"--out-bus", folder, tone_}, inFolder + "\n"},
            {"play --plot", tool::PlayCommand, {"--plot", picture, tone_}, inPicture},
            {"check --plot", tool::CheckCommand, {"--plot", picture, tone_}, inPicture},
            {"compare --plot", tool::CompareCommand, {"--plot", picture, tone_, tone_}, inPicture},
            {"probe", tool::ProbeCommand, {folder}, inFolder + "\n"},
        },
        true);
    // fix has said what it read of IN by then.
    Expect({{"fix", tool::FixCommand, {tone_, folder}, inFolder + "; nothing was changed\n"}},
           false);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_TRUE(std::filesystem::is_empty(picture));
    // Nor is a temporary file left beside them.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(3u, entries);
}

#if defined(_WIN32)
// Windows does not replace a file another program holds open; the system's reason is kept.
TEST_F(SystemReasons, AnOutputAnotherProgramHoldsIsSaidSo) {
    const std::string held = dir_.Write("held.wav", fixtures::Bytes{'o', 'l', 'd'});
    UnreadableFile holder(held);
    Expect(
        {{"fix", tool::FixCommand, {tone_, held}, "sonaq-host: " + held + ": Permission denied"}},
        false);
}
#endif

}  // namespace
