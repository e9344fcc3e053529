// File operands as a Windows console hands them over: the tool expands the wildcards itself.
#include "cli/file_operands.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/commands.h"
#include "fixture_files.h"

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
