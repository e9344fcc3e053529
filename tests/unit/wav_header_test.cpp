#include "stream/wav_header.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "fixture_files.h"
#include "wav_builder.h"

namespace sonaq {
namespace {

using fixtures::Bytes;
using fixtures::Chunk;
using fixtures::WavFields;

struct CheckOutcome {
    WavHeaderCheck check;
    long position;
};

CheckOutcome Check(const Bytes& bytes, uint32_t bandwidth = 4, int32_t rateSelector = 1) {
    fixtures::TempDir dir;
    std::string path = dir.Write("header.wav", bytes);
    platform::File* file = platform::OpenForReading(path.c_str());
    EXPECT_NE(nullptr, file);
    CheckOutcome outcome{CheckWavHeader(file, bandwidth, rateSelector), 0};
    outcome.position = platform::Tell(file);
    platform::Close(file);
    return outcome;
}

WavFields Stereo() {
    WavFields fields;
    fields.samples = fixtures::Ramp(64);
    return fields;
}

WavFields With(void (*change)(WavFields&)) {
    WavFields fields = Stereo();
    change(fields);
    return fields;
}

struct HeaderCase {
    const char* what;
    Bytes bytes;
    const char* failure;  // null: passes
    int32_t dataOffset;
};

class WavHeaderCaseTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(WavHeaderCaseTest, AcceptsOrRejectsWithItsText) {
    const HeaderCase& c = GetParam();
    CheckOutcome outcome = Check(c.bytes);
    if (c.failure == nullptr) {
        EXPECT_EQ(nullptr, outcome.check.failure) << outcome.check.failure;
        EXPECT_EQ(c.dataOffset, outcome.check.dataOffset);
        EXPECT_EQ(c.dataOffset, outcome.position) << "the file must stand at the first sample";
    } else {
        ASSERT_NE(nullptr, outcome.check.failure);
        EXPECT_STREQ(c.failure, outcome.check.failure);
    }
}

Bytes Cut(Bytes bytes, size_t length) {
    bytes.resize(length);
    return bytes;
}

Chunk List(uint32_t size) {
    return {"LIST", size, fixtures::Ramp(size)};
}

INSTANTIATE_TEST_SUITE_P(
    Headers, WavHeaderCaseTest,
    testing::Values(
        HeaderCase{"plain", fixtures::BuildWav(Stereo()), nullptr, 44},
        HeaderCase{"fmt 18", fixtures::BuildWav(With([](WavFields& s) { s.fmtSize = 18; })),
                   nullptr, 46},
        HeaderCase{"fmt 40", fixtures::BuildWav(With([](WavFields& s) { s.fmtSize = 40; })),
                   nullptr, 68},
        HeaderCase{"one chunk before data",
                   fixtures::BuildWav(With([](WavFields& s) { s.chunksBeforeData = {List(10)}; })),
                   nullptr, 62},
        HeaderCase{"22050 Hz", fixtures::BuildWav(With([](WavFields& s) { s.sampleRate = 22050; })),
                   nullptr, 44},
        HeaderCase{"empty", Bytes{}, kRiffHeaderText, 0},
        HeaderCase{"not RIFF", fixtures::BuildWav(With([](WavFields& s) { s.riff = "RIFX"; })),
                   kRiffHeaderText, 0},
        HeaderCase{"not WAVE", fixtures::BuildWav(With([](WavFields& s) { s.wave = "AVI "; })),
                   kRiffHeaderText, 0},
        HeaderCase{"cut in fmt", Cut(fixtures::BuildWav(Stereo()), 35), kFmtChunkText, 0},
        HeaderCase{"no fmt id", fixtures::BuildWav(With([](WavFields& s) { s.fmtId = "junk"; })),
                   kFmtChunkText, 0},
        HeaderCase{"float", fixtures::BuildWav(With([](WavFields& s) { s.formatTag = 3; })),
                   kFmtChunkText, 0},
        HeaderCase{"extensible", fixtures::BuildWav(With([](WavFields& s) {
                       s.formatTag = 0xFFFE;
                       s.fmtSize = 40;
                   })),
                   kFmtChunkText, 0},
        HeaderCase{"24 bits", fixtures::BuildWav(With([](WavFields& s) { s.bitsPerSample = 24; })),
                   kFmtChunkText, 0},
        HeaderCase{"fmt 20", fixtures::BuildWav(With([](WavFields& s) { s.fmtSize = 20; })),
                   kFmtLayoutText, 0},
        HeaderCase{"fmt 0", fixtures::BuildWav(With([](WavFields& s) { s.fmtSize = 0; })),
                   kFmtLayoutText, 0},
        HeaderCase{"cut after fmt", Cut(fixtures::BuildWav(Stereo()), 40), kIncompleteChunkText, 0},
        HeaderCase{"two chunks before data", fixtures::BuildWav(With([](WavFields& s) {
                       s.chunksBeforeData = {List(4), List(4)};
                   })),
                   kDataChunkText, 0},
        HeaderCase{"odd chunk with pad byte", fixtures::BuildWav(With([](WavFields& s) {
                       s.chunksBeforeData = {{"LIST", 3, {1, 2, 3, 0}}};
                   })),
                   kDataChunkText, 0},
        HeaderCase{"odd chunk without pad byte", fixtures::BuildWav(With([](WavFields& s) {
                       s.chunksBeforeData = {{"LIST", 3, {1, 2, 3}}};
                   })),
                   nullptr, 55},
        HeaderCase{"chunk size 2^31", fixtures::BuildWav(With([](WavFields& s) {
                       s.chunksBeforeData = {{"LIST", 0x80000000u, {}}};
                   })),
                   kDataChunkText, 0},
        HeaderCase{"chunk size 0xFFFFFFF8", fixtures::BuildWav(With([](WavFields& s) {
                       s.chunksBeforeData = {{"LIST", 0xFFFFFFF8u, {}}};
                   })),
                   kDataChunkText, 0},
        HeaderCase{"chunk beyond the file", fixtures::BuildWav(With([](WavFields& s) {
                       s.chunksBeforeData = {{"LIST", 0x7FFFF000u, {}}};
                   })),
                   kDataChunkText, 0},
        HeaderCase{"mono in a stereo stream",
                   fixtures::BuildWav(With([](WavFields& s) { s.channels = 1; })), kChannelsText,
                   0}),
    [](const testing::TestParamInfo<HeaderCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(*c) ? *c : '_';
        return name;
    });

TEST(WavHeader, ChecksTheChannelCountAgainstHalfTheBandwidth) {
    struct Row {
        uint16_t channels;
        uint32_t bandwidth;
        bool accepted;
    };
    for (Row row : {Row{2, 4, true}, Row{2, 5, true}, Row{1, 2, true}, Row{1, 4, false},
                    Row{0, 0, true}, Row{0, 1, true}, Row{0, 2, false}, Row{2, 0, false}}) {
        WavFields fields = Stereo();
        fields.channels = row.channels;
        CheckOutcome outcome = Check(fixtures::BuildWav(fields), row.bandwidth);
        EXPECT_EQ(row.accepted, outcome.check.failure == nullptr)
            << row.channels << " channels, bandwidth " << row.bandwidth;
    }
}

TEST(WavHeader, WarnsOfASampleRateThatDiffersFromTheChannel) {
    struct Row {
        uint32_t sampleRate;
        int32_t selector;
        bool warned;
    };
    for (Row row :
         {Row{44100, 0, false}, Row{44100, 1, true}, Row{48000, 1, false}, Row{48000, 0, true},
          Row{44100, 2, true}, Row{48000, 2, true}, Row{22050, 1, false}}) {
        WavFields fields = Stereo();
        fields.sampleRate = row.sampleRate;
        CheckOutcome outcome = Check(fixtures::BuildWav(fields), 4, row.selector);
        EXPECT_EQ(row.warned, outcome.check.sampleRateMismatch)
            << row.sampleRate << " Hz, selector " << row.selector;
        EXPECT_EQ(nullptr, outcome.check.failure);
    }
    // The warning stands even when the header then fails.
    WavFields fields = Stereo();
    fields.fmtSize = 20;
    CheckOutcome outcome = Check(fixtures::BuildWav(fields), 4, 0);
    EXPECT_TRUE(outcome.check.sampleRateMismatch);
    EXPECT_STREQ(kFmtLayoutText, outcome.check.failure);
}

TEST(WavHeader, AValidHeaderCutAtAnyLengthIsRejected) {
    Bytes whole = fixtures::BuildWav(With([](WavFields& s) { s.samples.clear(); }));
    ASSERT_EQ(44u, whole.size());
    for (size_t length = 0; length < whole.size(); ++length) {
        CheckOutcome outcome = Check(Cut(whole, length));
        EXPECT_NE(nullptr, outcome.check.failure) << "cut at " << length;
    }
    EXPECT_EQ(nullptr, Check(whole).check.failure);
}

}  // namespace
}  // namespace sonaq
