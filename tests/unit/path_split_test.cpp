/*
 * Checks that SplitPath cuts a path into drive, directory, file name and extension without losing
 * a character: in each row the four expected parts, joined in order, give the path again.
 */
#include "base/path_split.h"

#include <gtest/gtest.h>

#include <string>

namespace sonaq {
namespace {

struct SplitCase {
    const char* path;
    const char* drive;
    const char* directory;
    const char* fileName;
    const char* extension;
};

class SplitPathTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTest, TakesThePathApart) {
    const SplitCase& c = GetParam();
    PathParts parts = SplitPath(c.path);
    EXPECT_EQ(c.drive, parts.drive);
    EXPECT_EQ(c.directory, parts.directory);
    EXPECT_EQ(c.fileName, parts.fileName);
    EXPECT_EQ(c.extension, parts.extension);
}

// The extension begins at the last dot behind the last separator, so a.b.wav yields a.b and .wav,
// while the dot in dir.d\name is ignored. A colon with nothing before it makes no drive.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitPathTest,
    testing::Values(SplitCase{"C:\\Tool\\bin\\sonaq.dll", "C:", "\\Tool\\bin\\", "sonaq", ".dll"},
                    SplitCase{"/usr/lib/abc.so", "", "/usr/lib/", "abc", ".so"},
                    SplitCase{"C:/mixed\\sep/a.b.wav", "C:", "/mixed\\sep/", "a.b", ".wav"},
                    SplitCase{"C:", "C:", "", "", ""}, SplitCase{"", "", "", "", ""},
                    SplitCase{"dir.d\\name", "", "dir.d\\", "name", ""},
                    SplitCase{"..", "", "", ".", "."}, SplitCase{"x:", "x:", "", "", ""},
                    SplitCase{":a", "", "", ":a", ""}));

}  // namespace
}  // namespace sonaq
