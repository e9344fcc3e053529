/*
 * Pins down how a file name, a default directory and the executable's path combine into the path
 * to open, and how a given directory is brought into the form that resolution needs.
 * ResolvePathWith joins the default directory and the name without adding a separator, so
 * NormalizeDirectory has to supply the closing backslash beforehand. Both write into a TextField
 * of at most 259 characters and return false when the result is longer. They differ on refusal:
 * resolution empties its output, while normalizing keeps the previous directory.
 */
#include "stream/path_resolution.h"

#include <gtest/gtest.h>

#include <string>

namespace sonaq {
namespace {

const char kExe[] = "C:\\Tool\\bin\\host.exe";

struct ResolveCase {
    const char* name;
    const char* defaultDir;
    const char* executable;  // null: the executable's path cannot be obtained
    const char* expected;    // null: refused
};

class ResolvePathTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolvePathTest, GivesThePathToOpen) {
    const ResolveCase& c = GetParam();
    // The field starts non-empty so that a call which leaves it untouched cannot pass for one that
    // wrote its result.
    TextField path = "stale";
    bool resolved = ResolvePathWith(c.name, c.defaultDir, c.executable, path);
    if (c.expected == nullptr) {
        EXPECT_FALSE(resolved);
        EXPECT_STREQ("", path);
    } else {
        EXPECT_TRUE(resolved);
        EXPECT_STREQ(c.expected, path);
    }
}

// The first ".." goes together with everything before it, and the executable's directory without
// its closing separator takes their place: D:\x\..\a.wav becomes C:\Tool\bin plus \a.wav. That is
// why the default directory plays no part in those rows.
INSTANTIATE_TEST_SUITE_P(
    Rules, ResolvePathTest,
    testing::Values(
        // ".." stands for the executable's own directory, only the first one is removed.
        ResolveCase{"..\\audio\\a.wav", "D:\\x\\", kExe, "C:\\Tool\\bin\\audio\\a.wav"},
        ResolveCase{"D:\\x\\..\\a.wav", "", kExe, "C:\\Tool\\bin\\a.wav"},
        ResolveCase{"..\\a.wav", "D:\\x\\", kExe, "C:\\Tool\\bin\\a.wav"},
        ResolveCase{"..\\..\\a.wav", "", kExe, "C:\\Tool\\bin\\..\\a.wav"},
        ResolveCase{"../a.wav", "", kExe, "C:\\Tool\\bin/a.wav"},
        ResolveCase{"..\\a.wav", "", "host.exe", "host.exe\\a.wav"},
        ResolveCase{"..\\a.wav", "D:\\x\\", nullptr, "..\\a.wav"},
        // ".." only in the file name or extension is an ordinary name.
        ResolveCase{"a..b.wav", "D:\\x\\", kExe, "D:\\x\\a..b.wav"},
        ResolveCase{"sub\\a..wav", "D:\\x\\", kExe, "D:\\x\\sub\\a..wav"},
        ResolveCase{"..", "D:\\x\\", kExe, "D:\\x\\.."},
        ResolveCase{"E:\\..x\\..", "", kExe, "C:\\Tool\\binx\\.."},
        // Absolute names stand as they are.
        ResolveCase{"E:\\audio\\a.wav", "D:\\x\\", kExe, "E:\\audio\\a.wav"},
        // Everything else goes after the default directory, with no separator added.
        ResolveCase{"C:/audio/a.wav", "D:\\x\\", kExe, "D:\\x\\C:/audio/a.wav"},
        ResolveCase{"\\\\server\\share\\a.wav", "D:\\x\\", kExe, "D:\\x\\\\\\server\\share\\a.wav"},
        ResolveCase{"a.wav", "", kExe, "a.wav"}, ResolveCase{"a.wav", "C:", kExe, "C:a.wav"},
        ResolveCase{"\\a.wav", "D:\\x", kExe, "D:\\x\\a.wav"}));

TEST(ResolvePath, RefusesAPathThatDoesNotFitRatherThanCuttingIt) {
    std::string directory = "D:\\" + std::string(200, 'd') + "\\";
    std::string name = std::string(56, 'n') + ".wav";  // 204 + 60 = 264 characters
    TextField path;
    EXPECT_FALSE(ResolvePathWith(name.c_str(), directory.c_str(), kExe, path));

    // 51 + 4 = 55 characters after the 204 of the directory make 259, the longest path that leaves
    // room for the terminator.
    std::string fits = std::string(51, 'n') + ".wav";  // exactly 259 characters
    EXPECT_TRUE(ResolvePathWith(fits.c_str(), directory.c_str(), kExe, path));
    EXPECT_EQ(directory + fits, path);

    // The executable's directory takes 243 characters and \audio\a-longer-name.wav another 24, so
    // the sum of 267 is refused although each part would fit alone.
    std::string longExe = "C:\\" + std::string(240, 'e') + "\\host.exe";
    EXPECT_FALSE(ResolvePathWith("..\\audio\\a-longer-name.wav", "", longExe.c_str(), path));

    // With no default directory the name alone is already too long.
    std::string longName(300, 'n');
    EXPECT_FALSE(ResolvePathWith(longName.c_str(), "", kExe, path));
}

struct DirectoryCase {
    const char* given;
    const char* expected;
};

class NormalizeDirectoryTest : public testing::TestWithParam<DirectoryCase> {};

TEST_P(NormalizeDirectoryTest, GivesTheDefaultDirectory) {
    // The old value has to be replaced even by an empty directory, which a field that started
    // empty could not show.
    TextField directory = "previous\\";
    EXPECT_TRUE(NormalizeDirectory(GetParam().given, directory));
    EXPECT_STREQ(GetParam().expected, directory);
}

INSTANTIATE_TEST_SUITE_P(Rules, NormalizeDirectoryTest,
                         testing::Values(DirectoryCase{"C:\\audio", "C:\\audio\\"},
                                         DirectoryCase{"C:\\audio\\", "C:\\audio\\"},
                                         DirectoryCase{"C:\\audio\\song.wav", "C:\\audio\\"},
                                         DirectoryCase{"C:\\my.dir", "C:\\"},
                                         DirectoryCase{"audio", "audio\\"}, DirectoryCase{"", ""},
                                         DirectoryCase{"C:", "C:"},
                                         DirectoryCase{"/tmp/x", "/tmp/x\\"}));

TEST(NormalizeDirectory, RefusesWhatDoesNotFitAndKeepsThePreviousDirectory) {
    TextField directory = "C:\\kept\\";
    std::string tooLong = "C:\\" + std::string(300, 'a');
    EXPECT_FALSE(NormalizeDirectory(tooLong.c_str(), directory));
    EXPECT_STREQ("C:\\kept\\", directory);

    // 259 characters fit the field, but not with the backslash the directory needs.
    std::string full = "C:\\" + std::string(256, 'a');
    EXPECT_FALSE(NormalizeDirectory(full.c_str(), directory));
    EXPECT_STREQ("C:\\kept\\", directory);

    // 3 + 255 = 258 characters, and the added backslash brings the directory to exactly 259.
    std::string almost = "C:\\" + std::string(255, 'a');
    EXPECT_TRUE(NormalizeDirectory(almost.c_str(), directory));
    EXPECT_EQ(almost + "\\", directory);
}

}  // namespace
}  // namespace sonaq
