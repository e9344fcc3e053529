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
