/*
 * Covers the bounded text helpers, which differ in what they do with a text that is too long.
 * CopyText and TextBuilder refuse it and leave an empty field, while FormatText keeps as much as
 * fits.
 */
#include "base/text_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace sonaq {
namespace {

TEST(CopyText, TakesTextsUpTo259CharactersAndRefusesLongerOnes) {
    TextField field;
    std::string longest(259, 'a');
    EXPECT_TRUE(CopyText(field, longest.c_str()));
    EXPECT_EQ(longest, field);

    std::string tooLong(260, 'b');
    EXPECT_FALSE(CopyText(field, tooLong.c_str()));
    EXPECT_STREQ("", field) << "a refused text must not leave a cut name behind";

    // A null source counts as an empty text, not as a refusal.
    EXPECT_TRUE(CopyText(field, static_cast<const char*>(nullptr)));
    EXPECT_STREQ("", field);
}

TEST(CopyText, ReadsAnUnterminatedSourceOnlyWithinTheCapacity) {
    // Exactly 8 bytes, none of them zero: nothing beyond them may be read.
    const char unterminated[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    char small[8];
    EXPECT_EQ(8u, BoundedLength(unterminated, sizeof unterminated));
    EXPECT_FALSE(CopyText(small, sizeof small, unterminated));
    EXPECT_STREQ("", small);
}

TEST(FormatText, CutsALineThatDoesNotFitAndAlwaysTerminates) {
    char line[8];
    std::memset(line, 'x', sizeof line);
    // The full line would be "module: long text"; eight bytes hold its first seven characters and
    // the terminator.
    FormatText(line, sizeof line, "%s: %s", "module", "long text");
    EXPECT_STREQ("module:", line);
}

TEST(TextBuilder, JoinsPartsOrRefusesTheWhole) {
    char field[8];
    // 3 + 4 characters and the terminator fill the field exactly; 4 + 4 below would leave no room
    // for the terminator.
    EXPECT_TRUE(TextBuilder(field, sizeof field).Append("abc").Append("defg").Finish());
    EXPECT_STREQ("abcdefg", field);
    EXPECT_FALSE(TextBuilder(field, sizeof field).Append("abcd").Append("efgh").Finish());
    EXPECT_STREQ("", field);
}

}  // namespace
}  // namespace sonaq
