// One row per class of malformed WAV file, as the script and the user see it.
#include "header_cases.h"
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

// A starting point with 16 bytes of samples, which Wav hands to its callback by reference to alter
// before the file is built.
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

// A null rejection means the file is accepted, and then the opening notification must be the sole
// call. Otherwise the script's error comes before the user's line.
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
        // Copied before Close, which would add its own OnSonaqState 0 line to the transcript.
        Lines calls = Calls();
        session.Close();
        return calls;
    }
};

const char* Text(header_cases::Rejection rejection) {
    return header_cases::TextOf(rejection,
                                {nullptr, kRiff, kFmt, kLayout, kChunk, kData, kChannels});
}

// The header cases the unit tests give the check itself, as the script and the user see them.
TEST_F(MalformedFilesTest, EachClassGetsItsNotificationAndLine) {
    Start(4);
    for (const header_cases::HeaderCase& c : header_cases::Cases()) {
        EXPECT_EQ(Expected(Text(c.rejection)), Open(c.bytes)) << c.what;
    }
}

TEST_F(MalformedFilesTest, AValidHeaderCutAtAnyLengthIsRejectedByTheBlockItEndsIn) {
    Start(4);
    // Without samples the file is all header: 12 bytes of RIFF header, 8 + 40 of fmt chunk and 8
    // of data chunk header make 68.
    Bytes whole = Wav([](WavFields& s) {
        s.fmtSize = 40;
        s.samples.clear();
    });
    ASSERT_EQ(68u, whole.size());
    for (size_t length = 0; length <= whole.size(); ++length) {
        // The first 16 bytes of fmt fields end at 12 + 8 + 16 = 36. A cut from there to 67 leaves
        // a chunk incomplete, while all 68 bytes are a valid file with no samples.
        const char* rejection = length < 12   ? kRiff
                                : length < 36 ? kFmt
                                : length < 68 ? kChunk
                                              : nullptr;
        EXPECT_EQ(Expected(rejection), Open(Bytes(whole.begin(), whole.begin() + length)))
            << "cut at " << length;
    }
}

}  // namespace
