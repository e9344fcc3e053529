/*
 * Writes built headers to temporary files and checks what CheckWavHeader makes of them. A failure
 * text means rejection and null means acceptance, in which case the file must be left standing at
 * the first sample. The shared table of header cases covers the layout rules, and separate tests
 * vary the channel count, the sample rate and the length of the file. A sample rate mismatch is
 * reported beside the failure and does not cause one.
 */
#include "stream/wav_header.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "fixture_files.h"
#include "header_cases.h"
#include "wav_builder.h"

namespace sonaq {
namespace {

using fixtures::Bytes;
using fixtures::WavFields;

struct CheckOutcome {
    WavHeaderCheck check;
    long position;
};

// The defaults describe a channel that suits a stereo file: 4 bytes of bandwidth allow 4 / 2 = 2
// channels, and selector 1 means 48000 Hz.
CheckOutcome Check(const Bytes& bytes, uint32_t bandwidth = 4, int32_t rateSelector = 1) {
    fixtures::TempDir dir;
    std::string path = dir.Write("header.wav", bytes);
    platform::File* file = platform::OpenForReading(path.c_str());
    EXPECT_NE(nullptr, file);
    CheckOutcome outcome{CheckWavHeader(file, bandwidth, rateSelector), 0};
    // The position must be read after the check, which moves it, and before the file is closed.
    outcome.position = platform::Tell(file);
    platform::Close(file);
    return outcome;
}

using header_cases::Cut;
using header_cases::HeaderCase;
using header_cases::Rejection;
using header_cases::Stereo;

// The null entry belongs to the accepted header; the case test takes its branch by it.
const char* Text(Rejection rejection) {
    return header_cases::TextOf(rejection, {nullptr, kRiffHeaderText, kFmtChunkText, kFmtLayoutText,
                                            kIncompleteChunkText, kDataChunkText, kChannelsText});
}

class WavHeaderCaseTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(WavHeaderCaseTest, AcceptsOrRejectsWithItsText) {
    const HeaderCase& c = GetParam();
    CheckOutcome outcome = Check(c.bytes);
    const char* failure = Text(c.rejection);
    if (failure == nullptr) {
        EXPECT_EQ(nullptr, outcome.check.failure) << outcome.check.failure;
        EXPECT_EQ(static_cast<int32_t>(c.dataOffset), outcome.check.dataOffset);
        EXPECT_EQ(static_cast<long>(c.dataOffset), outcome.position)
            << "the file must stand at the first sample";
    } else {
        ASSERT_NE(nullptr, outcome.check.failure);
        EXPECT_STREQ(failure, outcome.check.failure);
    }
}

INSTANTIATE_TEST_SUITE_P(Headers, WavHeaderCaseTest, testing::ValuesIn(header_cases::Cases()),
                         [](const testing::TestParamInfo<HeaderCase>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so other
                             // characters are replaced. Two descriptions that differ only in such
                             // characters would end up with the same name, which the test
                             // framework does not accept.
                             for (const char* c = info.param.what; *c; ++c) {
                                 name += std::isalnum(*c) ? *c : '_';
                             }
                             return name;
                         });

TEST(WavHeader, ChecksTheChannelCountAgainstHalfTheBandwidth) {
    struct Row {
        uint16_t channels;
        uint32_t bandwidth;
        bool accepted;
    };
    // Half the bandwidth is rounded down: 5 / 2 = 2 accepts two channels, and 1 / 2 = 0 accepts
    // none. At a bandwidth of 4 a mono file is rejected, so the count must match and not merely
    // fit.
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
    // Selector 0 goes with 44100 Hz and selector 1 with 48000 Hz, while selector 2 matches
    // neither. The 22050 Hz row shows that another rate can pass without a warning.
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
    // Spoils the layout of the fmt chunk while selector 0 provokes the rate warning, so both
    // findings have to appear in one result.
    fields.fmtSize = 20;
    CheckOutcome outcome = Check(fixtures::BuildWav(fields), 4, 0);
    EXPECT_TRUE(outcome.check.sampleRateMismatch);
    EXPECT_STREQ(kFmtLayoutText, outcome.check.failure);
}

TEST(WavHeader, AValidHeaderCutAtAnyLengthIsRejected) {
    // Without samples the file is nothing but its header: 12 bytes of RIFF header, 24 of fmt chunk
    // and 8 of data chunk header make 44. Each cut therefore falls inside the header, and the
    // uncut file shows that an empty data chunk is accepted.
    Bytes whole = header_cases::Wav([](WavFields& s) { s.samples.clear(); });
    ASSERT_EQ(44u, whole.size());
    for (size_t length = 0; length < whole.size(); ++length) {
        CheckOutcome outcome = Check(Cut(whole, length));
        EXPECT_NE(nullptr, outcome.check.failure) << "cut at " << length;
    }
    EXPECT_EQ(nullptr, Check(whole).check.failure);
}

}  // namespace
}  // namespace sonaq
