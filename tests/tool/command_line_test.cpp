#include <gtest/gtest.h>

#include <sstream>

#include "cli/commands.h"
#include "cli/option_table.h"
#include "cli/shown_text.h"
#include "tool_test_support.h"

namespace tool {
namespace {

const CommandTable kTable = {"try",
                             "FILE",
                             "a command for the parser",
                             {
                                 {"--name", ValueType::kText, "NAME", "none", "a text"},
                                 {"--count", ValueType::kWhole, "N", "4", "a number", 1, 9},
                                 {"--seconds", ValueType::kPositive, "S", nullptr, "a duration"},
                                 {"--loud", ValueType::kFlag, nullptr, nullptr, "a flag"},
                                 {"--out", ValueType::kText, "FILE", nullptr, "a file"},
                                 RateOption(nullptr, "a rate"),
                             }};

TEST(CommandLine, TakesValuesAfterTheNameOrAfterAnEqualsSign) {
    ParsedArguments parsed(
        kTable, {"a.wav", "--name=x=y", "--count", "7", "--seconds=0.5", "--loud", "b.wav"});
    EXPECT_EQ("", parsed.Error());
    EXPECT_FALSE(parsed.Finished());
    EXPECT_EQ("x=y", parsed.Text("--name"));
    EXPECT_EQ(7, parsed.Whole("--count"));
    EXPECT_DOUBLE_EQ(0.5, parsed.Positive("--seconds"));
    EXPECT_TRUE(parsed.Flag("--loud"));
    EXPECT_EQ((std::vector<std::string>{"a.wav", "b.wav"}), parsed.Operands());
}

TEST(CommandLine, TakesAChoiceAsItsNumber) {
    EXPECT_EQ(44100, ParsedArguments(kTable, {"--rate=44100"}).Whole("--rate"));
    EXPECT_EQ(0, ParsedArguments(kTable, {}).Whole("--rate"));
}

// A command that reads an option its table lacks, or as another type, has a fault: it stops,
// rather than running on a default nobody chose.
TEST(CommandLine, AReadTheTableCannotAnswerIsAFaultNotADefault) {
    ParsedArguments parsed(kTable, {});
    EXPECT_THROW(parsed.Text("--nmae"), OptionTableFault);
    EXPECT_THROW(parsed.Flag("--name"), OptionTableFault);
    EXPECT_THROW(parsed.Whole("--seconds"), OptionTableFault);
    EXPECT_THROW(parsed.Positive("--count"), OptionTableFault);
}

TEST(CommandLine, FallsBackToTheTablesDefaultsAndTakesTheLastOfTwoValues) {
    ParsedArguments parsed(kTable, {"--count=2", "--count", "3", "x.wav"});
    EXPECT_EQ("none", parsed.Text("--name"));
    EXPECT_EQ(3, parsed.Whole("--count"));
    EXPECT_EQ(0, parsed.Positive("--seconds"));
    EXPECT_FALSE(parsed.Flag("--loud"));
    EXPECT_EQ(std::vector<std::string>{"x.wav"}, parsed.Operands());
    // A value that names no file may be a dash.
    EXPECT_EQ("-", ParsedArguments(kTable, {"--name", "-"}).Text("--name"));
}

constexpr const char* kDashReason =
    " names no file: sonaq-host reads no standard input and writes no standard output; for a "
    "file called '-', write ./-";

TEST(CommandLine, RefusesWhatTheTableDoesNotAllow) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    for (const Case& c : {
             Case{{"--speed", "2"}, "unknown option --speed"},
             Case{{"--speed=2"}, "unknown option --speed"},
             Case{{"--name"}, "--name needs a value"},
             Case{{"--loud=yes"}, "--loud takes no value"},
             Case{{"--count", "10"}, "--count takes a whole number from 1 to 9, not '10'"},
             Case{{"--count="}, "--count takes a whole number from 1 to 9, not ''"},
             Case{{"--seconds", "-1"}, "--seconds takes a positive number, not '-1'"},
             Case{{"--rate", "44000"}, "--rate takes 44100 or 48000, not '44000'"},
             Case{{"--rate="}, "--rate takes 44100 or 48000, not ''"},
             // '-' is standard input or output to other tools: never a file made or read here.
             Case{{"-"}, std::string("'-'") + kDashReason},
             Case{{"--", "-"}, std::string("'-'") + kDashReason},
             Case{{"--out", "-", "a.wav"}, std::string("--out '-'") + kDashReason},
             Case{{"--out=-", "a.wav"}, std::string("--out '-'") + kDashReason},
         }) {
        ParsedArguments parsed(kTable, c.arguments);
        EXPECT_TRUE(parsed.Finished());
        EXPECT_EQ(c.error, parsed.Error());
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(kExitUsage, parsed.Answer(out, err));
        // The command's own usage line, and where its help is.
        EXPECT_EQ("sonaq-host: " + c.error +
                      "\nUsage: sonaq-host try [OPTIONS] FILE\nTry 'sonaq-host try --help'.\n",
                  err.str());
    }
}

// Lines of `text` longer than 80 columns, counting UTF-8 characters.
std::vector<std::string> WideLines(const std::string& text) {
    std::vector<std::string> wide;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        size_t columns = 0;
        for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
        if (columns > 80) wide.push_back(line);
    }
    return wide;
}

// The help comes from the same table as the parser: every option the command takes is in its
// help, the top-level help lists each command on a line of its own with the status table, and no
// line of any help is wider than 80 columns. `help` and `help COMMAND` answer the same.
TEST(CommandLine, EveryCommandAnswersHelpWithEachOfItsOptions) {
    std::ostringstream top;
    std::ostringstream ignored;
    ASSERT_EQ(kExitOk, ToolMain({"--help"}, "1", top, ignored));
    EXPECT_EQ(std::vector<std::string>{}, WideLines(top.str()));
    EXPECT_NE(std::string::npos, top.str().find(kExitStatusHelp));
    std::ostringstream asked;
    ASSERT_EQ(kExitOk, ToolMain({"help"}, "1", asked, ignored));
    EXPECT_EQ(top.str(), asked.str());
    for (const Command& command : AllCommands()) {
        SCOPED_TRACE(command.table.name);
        EXPECT_NE(std::string::npos, top.str().find(CommandLine(command.table)));
        CommandOutcome outcome = RunInProcess(command.run, {"--help"});
        EXPECT_EQ(kExitOk, outcome.status) << outcome.err;
        EXPECT_EQ(0u, outcome.out.find(std::string("Usage: sonaq-host ") + command.table.name))
            << outcome.out;
        EXPECT_EQ(std::vector<std::string>{}, WideLines(outcome.out));
        std::ostringstream named;
        EXPECT_EQ(kExitOk, ToolMain({"help", command.table.name}, "1", named, ignored));
        EXPECT_EQ(outcome.out, named.str());
        for (const OptionRow& option : command.table.options) {
            EXPECT_NE(std::string::npos, outcome.out.find(std::string("  ") + option.name))
                << option.name;
        }
    }
}

// `--` ends the options: a file whose name starts with '-' is an operand after it.
TEST(CommandLine, ADoubleDashEndsTheOptions) {
    ParsedArguments parsed(kTable, {"--loud", "--", "-x.wav", "--count"});
    EXPECT_FALSE(parsed.Finished()) << parsed.Error();
    EXPECT_TRUE(parsed.Flag("--loud"));
    EXPECT_EQ((std::vector<std::string>{"-x.wav", "--count"}), parsed.Operands());
}

// What the tool prints shows a control character in a name as \xNN: an ESC would clear the
// screen, a NUL make the report binary to grep. Line ends, tabs and UTF-8 pass as they are.
TEST(CommandLine, ShowsControlCharactersInNamesEscaped) {
    std::ostringstream out;
    {
        ShownText shown(out);
        out << "check \x1b[2J.wav: 'fmt ' and '" << std::string(4, '\0') << "'\tüber\n";
    }
    EXPECT_EQ("check \\x1b[2J.wav: 'fmt ' and '\\x00\\x00\\x00\\x00'\tüber\n", out.str());
}

// A slip of a letter or two is answered with the names it was likely meant to be; a word of
// another kind altogether with none.
TEST(CommandLine, TheToolNamesAnUnknownCommandAndWhatItWasLikelyMeantToBe) {
    struct Case {
        const char* typed;
        const char* problem;
    };
    for (const Case& c : {
             Case{"dance", "unknown command 'dance'"},
             Case{"plot", "unknown command 'plot'"},
             Case{"plya", "unknown command 'plya'; did you mean 'play'?"},
             Case{"Chek", "unknown command 'Chek'; did you mean 'check'?"},
             Case{"fx", "unknown command 'fx'; did you mean 'fix'?"},
             Case{"--verison", "unknown command '--verison'; did you mean '--version'?"},
             Case{"chench", "unknown command 'chench'; did you mean 'check' or 'bench'?"},
         }) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(kExitUsage, ToolMain({c.typed}, "1", out, err));
        EXPECT_EQ(std::string("sonaq-host: ") + c.problem + "\nTry 'sonaq-host --help'.\n",
                  err.str());
    }
}

TEST(CommandLine, HelpNamesAnUnknownCommandAndTakesOne) {
    {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(kExitUsage, ToolMain({"help", "dance"}, "1", out, err));
        EXPECT_EQ("sonaq-host: unknown command 'dance'\nTry 'sonaq-host --help'.\n", err.str());
        EXPECT_EQ("", out.str());
    }
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(kExitUsage, ToolMain({"help", "play", "check"}, "1", out, err));
    EXPECT_EQ("sonaq-host: help takes one command\nTry 'sonaq-host --help'.\n", err.str());
}

TEST(CommandLine, TheToolNamesItsVersion) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(kExitOk, ToolMain({"--version"}, "1.2.3", out, err));
    EXPECT_EQ(0u, out.str().find("sonaq-host 1.2.3\nmodule ")) << out.str();
}

}  // namespace
}  // namespace tool
