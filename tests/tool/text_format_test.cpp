#include "util/text_format.h"

#include <gtest/gtest.h>

namespace {

// Figures that fit a line and those that do not come out whole.
TEST(TextFormat, PrintsTextsShorterAndLongerThanALine) {
    EXPECT_EQ("", tool::Printed("%s", ""));
    EXPECT_EQ("-3.01 dB", tool::Printed("%.2f dB", -3.0103));
    std::string word(255, 'x');
    EXPECT_EQ(word, tool::Printed("%s", word.c_str()));
    std::string longer(1000, 'y');
    EXPECT_EQ(longer + " 7", tool::Printed("%s %d", longer.c_str(), 7));
}

}  // namespace

namespace {

// Counts read as English: one of a kind, else the plural, "es" after a hiss.
TEST(TextFormat, CountsInPlainEnglish) {
    EXPECT_EQ("1 click", tool::Counted(1, "click"));
    EXPECT_EQ("2 clicks", tool::Counted(2, "click"));
    EXPECT_EQ("3 glitches", tool::Counted(3, "glitch"));
    EXPECT_EQ("1 glitch", tool::Counted(1, "glitch"));
    EXPECT_EQ("12 345 frames", tool::Counted(12345, "frame"));
}

}  // namespace
