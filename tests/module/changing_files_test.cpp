// Files that change while they stream, on the real module. The module reads through a 64 KiB
// input buffer, so a change shows once the stream has read past what that buffer holds.
#include <filesystem>
#include <functional>

#include "module_fixture.h"

namespace {

using fixtures::Bytes;
using fixtures::Ramp;
using ChangingFilesTest = ModuleTest;

constexpr size_t kFileSize = 200000;
constexpr uint32_t kBuffer = 1000;

struct Change {
    const char* what;
    std::function<void(const std::string& path, const std::string& dir)> change;
    std::function<Bytes(const Bytes& original)> heard;  // what the bus gets in all
};

const Bytes& Appended() {
    static const Bytes bytes = Ramp(50000, 77);
    return bytes;
}

std::vector<Change> Changes() {
    std::vector<Change> changes = {
        // The stream ends at the new end: with error 5 as always, nothing read past it.
        {"truncated",
         [](const std::string& path, const std::string&) {
             std::filesystem::resize_file(path, 100000);
         },
         [](const Bytes& original) { return Bytes(original.begin(), original.begin() + 100000); }},
        // What was added before the stream reached the end is played too.
        {"grown",
         [](const std::string& path, const std::string&) {
             std::FILE* file = std::fopen(path.c_str(), "ab");
             std::fwrite(Appended().data(), 1, Appended().size(), file);
             std::fclose(file);
         },
         [](const Bytes& original) {
             Bytes all = original;
             all.insert(all.end(), Appended().begin(), Appended().end());
             return all;
         }},
        // The module keeps the file it opened: a new file under the same name plays next time.
        // (Windows refuses the rename while the file is open; the file plays as it was then too.)
        {"replaced by a rename",
         [](const std::string& path, const std::string& dir) {
             fixtures::WriteFile(dir + "new.raw", Ramp(1000, 5));
             std::error_code ignored;
             std::filesystem::rename(dir + "new.raw", path, ignored);
         },
         [](const Bytes& original) { return original; }},
    };
#if !defined(_WIN32)
    // Linux keeps a deleted file for whoever still has it open.
    changes.push_back(
        {"deleted",
         [](const std::string& path, const std::string&) { std::filesystem::remove(path); },
         [](const Bytes& original) { return original; }});
#endif
    return changes;
}

TEST_F(ChangingFilesTest, AFileThatChangesWhileItStreamsLosesNothingAndEndsCleanly) {
    Start();
    const Bytes original = Ramp(kFileSize, 3);
    for (const Change& c : Changes()) {
        SCOPED_TRACE(c.what);
        session.Close();
        std::string path = dir.Write("f.raw", original);
        session.SetFile("f.raw");
        session.transcript.Clear();
        // A host that hands each buffer in again as it comes back, as a real one does.
        Bytes heard;
        uint8_t* returned = nullptr;
        size_t handbacks = 0;
        session.stream.onReturn = [&](uint8_t* buffer, uint32_t count) {
            const uint8_t* data = session.buffers.LastReturned();
            heard.insert(heard.end(), data, data + count);
            returned = buffer;
            ++handbacks;
        };
        session.Submit(kBuffer);
        for (int i = 0; i < 10; ++i) session.Resubmit(returned, kBuffer);
        c.change(path, dir.Path());
        while (session.transcript.Only({"OnSonaqError 5"}).empty() && handbacks < 1000) {
            session.Resubmit(returned, kBuffer);
        }
        session.stream.onReturn = nullptr;

        EXPECT_EQ(c.heard(original), heard);
        EXPECT_EQ((Lines{"OnSonaqError 5 f.raw", "OnSonaqState 0 f.raw"}),
                  session.transcript.Only({"OnSonaq"}));
        EXPECT_EQ(Lines{}, session.buffers.Problems());
    }
}

}  // namespace
