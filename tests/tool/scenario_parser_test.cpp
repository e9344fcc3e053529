/*
 * Feeds scenario text to ParseScenario from memory and checks either the exact error or the steps
 * it makes. The bad lines form a table that runs through a single test body, each on the third
 * line of an otherwise good scenario. A separate test covers what the parser keeps and drops in
 * good lines.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "module/scenario.h"

namespace tool {
namespace {

// The error is given without its "s.scn:3: " prefix, which the test adds.
struct BadLine {
    const char* text;
    const char* error;
};

class ScenarioParserTest : public testing::TestWithParam<BadLine> {};

TEST_P(ScenarioParserTest, RefusesABadLineWithFileAndLine) {
    std::istringstream in(std::string("# first line\nbind stream\n") + GetParam().text + "\n");
    Scenario scenario;
    std::string error;
    EXPECT_FALSE(ParseScenario(in, "s.scn", scenario, error));
    // The whole message is compared, so rewording an error in the parser means changing its row
    // here.
    EXPECT_EQ(std::string("s.scn:3: ") + GetParam().error, error);
}

// The size limit 67108864 is 64 MiB. The twenty nines do not fit 64 bits either, yet must be
// refused as out of range, not as something other than a number.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScenarioParserTest,
    testing::Values(
        BadLine{"play song.wav", "unknown step 'play'"},
        BadLine{"bind strem", "bind takes 'stream', 'script' or 'script none'"},
        BadLine{"open", "open takes one number"}, BadLine{"open four", "'four' is not a number"},
        BadLine{"submit 3", "submit takes a count and a buffer size in bytes"},
        BadLine{"submit 3 1k", "'1k' is not a number"}, BadLine{"close now", "close takes nothing"},
        BadLine{"call SonaqSetRepeat", "SonaqSetRepeat takes one number"},
        BadLine{"call SonaqSetVerbose high", "'high' is not a number"},
        BadLine{"call SonaqPlay a.wav", "unknown script function 'SonaqPlay'"},
        BadLine{"call", "call needs a script function"},
        BadLine{"host version 1", "host version takes two numbers and optionally 'answer N'"},
        BadLine{"host rate x", "'x' is not a number"},
        BadLine{"host callback OnSonaqState maybe",
                "host callback takes a name and 'defined', 'absent', 'zero' or 'refuse REASON'"},
        BadLine{"host speed 3", "unknown host answer 'speed'"},
        BadLine{"write a.raw raw", "write takes a name, 'raw' or 'wav', and its fields"},
        BadLine{"write a.wav wav depth=3",
                "'depth=3' is not a wav field (samples, channels, rate, fmt, tag, bits, trailer "
                "= number)"},
        BadLine{"write a.mp3 mp3 10", "write makes 'raw' or 'wav' files"},
        BadLine{"write ../a.raw raw 10",
                "write makes files in the scenario's directory: '../a.raw' is not a plain file "
                "name"},
        BadLine{"expect", "expect needs the line that should come, or 'nothing'"},
        // Sizes the run would have to allocate are bounded here, not by an exception later.
        BadLine{"write x.raw raw -5", "'-5' is not from 0 to 67108864"},
        BadLine{"write x.raw raw 99999999999999999999",
                "'99999999999999999999' is not from 0 to "
                "67108864"},
        BadLine{"write x.wav wav samples=-1", "samples: '-1' is not from 0 to 67108864"},
        BadLine{"write x.wav wav channels=70000", "channels: '70000' is not from 0 to 65535"},
        BadLine{"submit 1 -4", "'-4' is not from 0 to 67108864"},
        BadLine{"submit -1 4", "'-1' is not from 0 to 1000000"},
        BadLine{"open 99999999999", "'99999999999' is not from -2147483648 to 4294967295"}));

TEST(ScenarioParser, KeepsTheRestOfALineAsWrittenAndSkipsComments) {
    // An indented comment, an empty line and a CRLF ending are mixed in on purpose.
    std::istringstream in(
        "  # comment\n\ncall SonaqSetFile  my song.wav\r\nexpect OnSonaqState 1 my song.wav\n");
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(ParseScenario(in, "s.scn", scenario, error)) << error;
    ASSERT_EQ(2u, scenario.steps.size());
    EXPECT_EQ(3, scenario.steps[0].line);
    // The step's word and the carriage return are gone, while the double space inside is kept.
    EXPECT_EQ("SonaqSetFile  my song.wav", scenario.steps[0].rest);
    EXPECT_EQ("OnSonaqState 1 my song.wav", scenario.steps[1].rest);
}

}  // namespace
}  // namespace tool
