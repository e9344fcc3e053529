// File operands as a user gives them: a Windows console hands wildcards over as they stand, and
// the tool expands them itself; every name is the user's, from the working folder.
#include "cli/file_operands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/commands.h"
#include "fixture_files.h"
#include "tool_test_support.h"
#include "wav_builder.h"

namespace {

using Words = std::vector<std::string>;

TEST(FileOperands, ExpandsWildcardsOnWindowsAndLeavesThemToTheShellElsewhere) {
    fixtures::TempDir dir;
    for (const char* name : {"b.wav", "a.wav", "c.raw"}) dir.Write(name, fixtures::Bytes(4));
    const std::string& d = dir.Path();
    Words given = {d + "*.wav", d + "?.raw", d + "none*.wav", "plain.wav"};
#if defined(_WIN32)
    EXPECT_EQ((Words{d + "a.wav", d + "b.wav", d + "c.raw", d + "none*.wav", "plain.wav"}),
              tool::ExpandWildcards(given));
#else
    EXPECT_EQ(given, tool::ExpandWildcards(given));
#endif
}

// The process's working folder for as long as the object lives.
class WorkingFolder {
  public:
    explicit WorkingFolder(const std::string& path) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~WorkingFolder() { std::filesystem::current_path(before_); }

  private:
    std::filesystem::path before_;
};

struct FromTheWorkingFolder {
    const char* what;
    tool::CommandFunction command;
    Words arguments;
    int status;
};

// "../a.wav" is the working folder's parent, as for any shell tool, though the module reads ".."
// in a name as the folder of the program that loaded it; and a default directory is all of what
// --dir names, its dotted last part too, which the module would take for a file name.
TEST(FileOperands, AreTheUsersFromTheWorkingFolder) {
    fixtures::TempDir dir;
    fixtures::WavFields fields;
    fields.samples = fixtures::Sine16(4800, 2, 0.5);
    const std::string tone = dir.Write("tone.wav", fixtures::BuildWav(fields));
    std::filesystem::create_directory(dir.Path() + "here");
    std::filesystem::create_directory(dir.Path() + "prompts.d");
    dir.Write("prompts.d/a.raw", fixtures::Ramp(400));
    // The module puts a default directory before every name without a drive: where names have
    // none, one from the root cannot be reached with --dir.
#if defined(_WIN32)
    const int absoluteWithDir = tool::kExitOk;
#else
    const int absoluteWithDir = tool::kExitUsage;
#endif
    const FromTheWorkingFolder cases[] = {
        {"play", tool::PlayCommand, {"../tone.wav"}, tool::kExitOk},
        {"play --next", tool::PlayCommand, {"--next", "../tone.wav", "../tone.wav"}, tool::kExitOk},
        {"bench", tool::BenchCommand, {"../tone.wav"}, tool::kExitOk},
        {"check", tool::CheckCommand, {"../tone.wav"}, tool::kExitOk},
        {"fix", tool::FixCommand, {"../tone.wav", "../out.wav"}, tool::kExitOk},
        {"check --plot", tool::CheckCommand, {"--plot", "../t.svg", "../tone.wav"}, tool::kExitOk},
        {"play --dir ..", tool::PlayCommand, {"--dir", "..", "tone.wav"}, tool::kExitOk},
        {"play --dir with a dot",
         tool::PlayCommand,
         {"--dir", "../prompts.d", "a.raw"},
         tool::kExitOk},
        {"play --dir and a name from the root",
         tool::PlayCommand,
         {"--dir", "../prompts.d", tone},
         absoluteWithDir},
    };
    WorkingFolder here(dir.Path() + "here");
    for (const FromTheWorkingFolder& c : cases) {
        SCOPED_TRACE(c.what);
        CommandOutcome outcome = RunInProcess(c.command, c.arguments);
        EXPECT_EQ(c.status, outcome.status) << outcome.out << outcome.err;
        if (c.status == tool::kExitUsage) {
            EXPECT_NE(std::string::npos, outcome.err.find("name it within --dir")) << outcome.err;
        }
    }
    EXPECT_EQ(fixtures::BuildWav(fields), fixtures::ReadFile(dir.Path() + "out.wav"));
}

}  // namespace

namespace {

// Every command that takes files takes a pattern for them: on Windows it finds the file, elsewhere
// it is left to the shell, and a pattern no shell expanded names no file.
TEST(FileOperands, EveryCommandThatTakesFilesExpandsThem) {
    fixtures::TempDir dir;
    fixtures::WavFields fields;
    fields.samples = fixtures::Sine16(4800, 2, 0.5);
    dir.Write("tone.wav", fixtures::BuildWav(fields));
    const std::string pattern = dir.Path() + "t?ne*.wav";
    struct Case {
        const char* name;
        tool::CommandFunction command;
        Words arguments;
    };
    for (const Case& c : {
             Case{"check", tool::CheckCommand, {pattern}},
             Case{"fix", tool::FixCommand, {"--out-dir", dir.Path() + "fixed", pattern}},
             Case{"play", tool::PlayCommand, {"--seconds", "0.01", pattern}},
             Case{"bench", tool::BenchCommand, {pattern}},
             Case{"compare", tool::CompareCommand, {pattern, pattern}},
         }) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        std::ostringstream err;
        const int status = c.command(c.arguments, out, err);
        const bool unread = err.str().find("No such file or directory") != std::string::npos;
#if defined(_WIN32)
        EXPECT_FALSE(unread) << err.str();
        EXPECT_NE(tool::kExitSystem, status) << err.str();
#else
        EXPECT_TRUE(unread) << err.str();
        EXPECT_EQ(tool::kExitSystem, status) << err.str();
#endif
    }
}

}  // namespace
