#include "fixture_files.h"
#include "formats/replacing_file.h"
#include "module_texts.h"
#include "tool_test_support.h"

namespace {

CommandOutcome Bench(const std::vector<std::string>& arguments) {
    return RunInProcess(tool::BenchCommand, arguments);
}

// Writes a file under a UTF-8 name, as the tool names files on every system.
std::string WriteNamed(const fixtures::TempDir& dir, const std::string& name,
                       const fixtures::Bytes& bytes) {
    tool::ReplacingFile file;
    EXPECT_TRUE(file.Create(dir.Path() + name)) << file.Error();
    EXPECT_TRUE(file.Write(bytes.data(), bytes.size()));
    EXPECT_TRUE(file.Commit()) << file.Error();
    return dir.Path() + name;
}

TEST(BenchCommand, StreamsAFileToItsEndAndPrintsItsFigures) {
    // A name beyond ASCII that the code page holds reaches the module in it, as play's does.
    for (const char* name : {"a.raw", "caf\xC3\xA9.raw"}) {
        SCOPED_TRACE(name);
        fixtures::TempDir dir;
        std::string file = WriteNamed(dir, name, fixtures::Ramp(10000));
        CommandOutcome outcome = Bench({"--buffer-bytes=1000", file});
        EXPECT_EQ(tool::kExitOk, outcome.status) << outcome.err;
        EXPECT_EQ(0u, outcome.out.find("10000 bytes in 11 buffers of 1000: ")) << outcome.out;
    }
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
    std::vector<Case> cases = {
        {missing, {"--pipe"}, "error 2  (cannot open or rejected) " + missing},
        {rejected, {}, texts::kFmtChunk},
        {missing, {"--pipe", "--queue", "10"}, "error 2  (cannot open or rejected) " + missing},
        {rejected, {"--queue", "10"}, texts::kFmtChunk},
    };
#if defined(_WIN32)
    // The module opens names through the code page, which has no place for these.
    const std::string unnamable =
        WriteNamed(dir, "\xE6\x97\xA5\xE6\x9C\xAC.raw", fixtures::Ramp(100));
    for (const auto& options : std::vector<std::vector<std::string>>{{}, {"--queue", "10"}}) {
        cases.push_back({unnamable, options, "the module opens names in the system's code page"});
    }
#endif
    for (const Case& c : cases) {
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
