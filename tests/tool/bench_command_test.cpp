/*
 * Runs the bench command inside the test process and checks its exit status and both output
 * streams. Each test writes or names a file in a temporary directory of its own and passes its
 * path as the last argument. Success prints figures on the output stream; a file the module
 * refuses and a file the system cannot find end in different statuses, with the reason on the
 * error stream.
 */
#include "fixture_files.h"
#include "module_texts.h"
#include "tool_test_support.h"

namespace {

CommandOutcome Bench(const std::vector<std::string>& arguments) {
    return RunInProcess(tool::BenchCommand, arguments);
}

TEST(BenchCommand, StreamsAFileToItsEndAndPrintsItsFigures) {
    fixtures::TempDir dir;
    std::string file = dir.Write("a.raw", fixtures::Ramp(10000));
    CommandOutcome outcome = Bench({"--buffer-bytes=1000", file});
    EXPECT_EQ(tool::kExitOk, outcome.status) << outcome.err;
    // Ten buffers of 1000 hold the 10000 bytes exactly, yet 11 are expected: the count includes
    // one more beyond the last full one.
    EXPECT_EQ(0u, outcome.out.find("10000 bytes in 11 buffers of 1000: ")) << outcome.out;
}

// A file the module does not open is no benchmark: the module's own reason is shown.
TEST(BenchCommand, FailsWithTheModulesReasonForAMissingOrRejectedFile) {
    fixtures::TempDir dir;
    fixtures::WavFields fields;
    fields.formatTag = 3;
    std::string rejected = dir.Write("float.wav", fixtures::BuildWav(fields));
    std::string missing = dir.Path() + "missing.raw";
    struct Case {
        std::string file;
        std::vector<std::string> options;
        std::string reason;
    };
    // The missing file needs --pipe to get as far as the module; the rejected one exists, so it
    // gets there without.
    for (const Case& c : {
             Case{missing, {"--pipe"}, "error 2  (cannot open or rejected) " + missing},
             Case{rejected, {}, texts::kFmtChunk},
             Case{missing,
                  {"--pipe", "--queue", "10"},
                  "error 2  (cannot open or rejected) " + missing},
             Case{rejected, {"--queue", "10"}, texts::kFmtChunk},
         }) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> arguments = c.options;
        arguments.push_back(c.file);
        CommandOutcome outcome = Bench(arguments);
        EXPECT_EQ(tool::kExitRejected, outcome.status);
        EXPECT_EQ("", outcome.out);
        EXPECT_NE(std::string::npos, outcome.err.find("sonaq-host: " + c.file + ": "))
            << outcome.err;
        EXPECT_NE(std::string::npos, outcome.err.find(c.reason)) << outcome.err;
    }
    // Without --pipe a missing file is refused before the module is asked.
    CommandOutcome outcome = Bench({missing});
    EXPECT_EQ(tool::kExitSystem, outcome.status);
    EXPECT_EQ("sonaq-host: " + missing + ": No such file or directory\n", outcome.err);
}

}  // namespace
