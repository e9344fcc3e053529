// One row per class of malformed WAV file, as the script and the user see it.
#include "module_fixture.h"
#include "module_texts.h"

namespace {

using fixtures::Bytes;
using fixtures::WavFields;

const char* const kRiff = texts::kRiffHeader;
const char* const kFmt = texts::kFmtChunk;
const char* const kLayout = texts::kFmtLayout;
const char* const kChunk = texts::kIncompleteChunk;
const char* const kData = texts::kDataChunk;
const char* const kChannels = texts::kChannels;

struct Row {
    const char* what;
    Bytes file;
    const char* rejection;  // null: the file is adopted
};

WavFields Base() {
    WavFields fields;
    fields.samples = fixtures::Ramp(16);
    return fields;
}

template <typename Change>
Bytes Wav(Change change) {
    WavFields fields = Base();
    change(fields);
    return fixtures::BuildWav(fields);
}

Lines Expected(const char* rejection) {
    if (rejection == nullptr) return {"OnSonaqState 1 f.wav"};
    return {"OnSonaqError 2 f.wav", std::string("WriteMessage 3 sonaq: ") + rejection};
}

class MalformedFilesTest : public ModuleTest {
  protected:
    Lines Open(const Bytes& file) {
        dir.Write("f.wav", file);
        session.transcript.Clear();
        session.SetFile("f.wav");
        Lines calls = Calls();
        session.Close();
        return calls;
    }
};

TEST_F(MalformedFilesTest, EachClassGetsItsNotificationAndLine) {
    Start(4);
    auto chunk = [](uint32_t size, Bytes body) { return fixtures::Chunk{"LIST", size, body}; };
    const Row rows[] = {
        {"fmt size 0", Wav([](WavFields& s) { s.fmtSize = 0; }), kLayout},
        {"fmt size 14", Wav([](WavFields& s) { s.fmtSize = 14; }), kLayout},
        {"fmt size 16", Wav([](WavFields& s) { s.fmtSize = 16; }), nullptr},
        {"fmt size 17", Wav([](WavFields& s) { s.fmtSize = 17; }), kLayout},
        {"fmt size 18", Wav([](WavFields& s) { s.fmtSize = 18; }), nullptr},
        {"fmt size 20", Wav([](WavFields& s) { s.fmtSize = 20; }), kLayout},
        {"fmt size 40", Wav([](WavFields& s) { s.fmtSize = 40; }), nullptr},
        {"extensible tag", Wav([](WavFields& s) {
             s.formatTag = 0xFFFE;
             s.fmtSize = 40;
         }),
         kFmt},
        {"channels 0", Wav([](WavFields& s) { s.channels = 0; }), kChannels},
        {"data size 0", Wav([](WavFields& s) { s.dataSize = 0; }), nullptr},
        {"data size odd", Wav([](WavFields& s) { s.dataSize = 15; }), nullptr},
        {"data size 0x7FFFF000", Wav([](WavFields& s) { s.dataSize = 0x7FFFF000; }), nullptr},
        {"data size 0xFFFFFFFF", Wav([](WavFields& s) { s.dataSize = 0xFFFFFFFF; }), nullptr},
        {"data size beyond the file", Wav([](WavFields& s) { s.dataSize = 1000; }), nullptr},
        {"chunk of 2^31 bytes",
         Wav([&](WavFields& s) { s.chunksBeforeData = {chunk(0x80000000u, {})}; }), kData},
        {"chunk of 0xFFFFFFF8 bytes",
         Wav([&](WavFields& s) { s.chunksBeforeData = {chunk(0xFFFFFFF8u, {})}; }), kData},
        {"odd chunk with pad byte", Wav([&](WavFields& s) {
             s.chunksBeforeData = {chunk(3, {1, 2, 3, 0})};
         }),
         kData},
        {"odd chunk without pad byte", Wav([&](WavFields& s) {
             s.chunksBeforeData = {chunk(3, {1, 2, 3})};
         }),
         nullptr},
        {"two chunks before data", Wav([&](WavFields& s) {
             s.chunksBeforeData = {chunk(2, {1, 2}), chunk(2, {3, 4})};
         }),
         kData},
    };
    for (const Row& row : rows) EXPECT_EQ(Expected(row.rejection), Open(row.file)) << row.what;
}

TEST_F(MalformedFilesTest, AValidHeaderCutAtAnyLengthIsRejectedByTheBlockItEndsIn) {
    Start(4);
    Bytes whole = Wav([](WavFields& s) {
        s.fmtSize = 40;
        s.samples.clear();
    });
    ASSERT_EQ(68u, whole.size());
    for (size_t length = 0; length <= whole.size(); ++length) {
        const char* rejection = length < 12   ? kRiff
                                : length < 36 ? kFmt
                                : length < 68 ? kChunk
                                              : nullptr;
        EXPECT_EQ(Expected(rejection), Open(Bytes(whole.begin(), whole.begin() + length)))
            << "cut at " << length;
    }
}

}  // namespace
