// File operands as a Windows console hands them over: the tool expands the wildcards itself.
#include "cli/file_operands.h"

#include <gtest/gtest.h>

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
