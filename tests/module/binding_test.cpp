/*
 * Loads the built module as a host would and checks how it binds: its exports, the version and
 * sample-rate exchange, the stream source's answers, the log threshold and the state after a
 * reload. The tests act through `session` and compare what the simulated host recorded in its
 * transcript, where order and number of lines count. A stream host, and for log lines a script
 * host, must be bound before a file is set. Clearing the transcript separates the setup from the
 * calls under test. The two parameterised fixtures run one body over rows of host answers or
 * levels.
 */
#include <filesystem>

#include "module_fixture.h"
#include "module_texts.h"

namespace {

using BindingTest = ModuleTest;

// Symbol is asked for the undecorated name, so an entry exported only under a decorated one would
// come back null.
TEST_F(BindingTest, ExportsEveryEntryUnderItsPlainName) {
    for (const char* name : {"RegisterQRVDLL", "RegisterTXDLL", "toblDllTableAsync", "SonaqSetFile",
                             "SonaqSetNextFile", "SonaqSetDefaultPath", "SonaqSetRepeat",
                             "SonaqSetVerbose", "SonaqSetSampleFreq"}) {
        EXPECT_NE(nullptr, session.module.Symbol(name)) << name;
    }
}

// The first five fields are what the simulated host answers; the last three are what the module is
// then expected to do.
struct Handshake {
    int32_t versionAnswer;
    int32_t first;
    int32_t second;
    int32_t rateAnswer;
    int32_t selector;
    bool asksRate;
    bool warns44100;
    bool warns48000;
};

class HandshakeTest : public ModuleTest, public testing::WithParamInterface<Handshake> {};

// The selector taken from the channel shows in the sample-rate warning of the WAV check.
TEST_P(HandshakeTest, TakesTheChannelRateOnlyFromAHostWithAUsableVersion) {
    const Handshake& h = GetParam();
    session.stream.versionAnswer = h.versionAnswer;
    session.stream.versionFirst = h.first;
    session.stream.versionSecond = h.second;
    session.stream.sampleRateAnswer = h.rateAnswer;
    session.stream.sampleRateSelector = h.selector;
    // The answers must be in place by now, because the module questions the host during this call.
    ASSERT_NE(nullptr, session.BindStream());
    Lines expected = {"GetVersion 0 0"};
    if (h.asksRate) expected.push_back("GetSampleRate 0");
    EXPECT_EQ(expected, session.transcript.Lines());

    session.BindScript();
    session.Open(4);
    session.SetDefaultPath(dir.Path());
    // Both rounds reuse one file name, so each rewrites the file before setting it. No buffer is
    // submitted: setting the name is enough to have the header checked.
    for (uint32_t rate : {44100u, 48000u}) {
        fixtures::WavFields fields;
        fields.sampleRate = rate;
        dir.Write("rate.wav", fixtures::BuildWav(fields));
        session.transcript.Clear();
        session.SetFile("rate.wav");
        bool warned = !session.transcript.Only({"WriteMessage 2"}).empty();
        EXPECT_EQ(rate == 44100 ? h.warns44100 : h.warns48000, warned) << rate << " Hz";
    }
}

// Row 1 takes selector 1, so 44100 Hz warns. Rows 2 and 3 offer versions 1.0 and 0.5, and row 4
// fails the version call; the rate is not asked for and selector 0 remains, so 48000 Hz warns. In
// row 5 the rate call itself fails and its selector is ignored. Row 6 takes selector 2, which
// matches neither rate, so both warn.
INSTANTIATE_TEST_SUITE_P(Answers, HandshakeTest,
                         testing::Values(Handshake{0, 1, 1, 0, 1, true, true, false},
                                         Handshake{0, 1, 0, 0, 1, false, false, true},
                                         Handshake{0, 0, 5, 0, 1, false, false, true},
                                         Handshake{3, 1, 1, 0, 1, false, false, true},
                                         Handshake{0, 1, 1, 7, 1, true, false, true},
                                         Handshake{0, 1, 1, 0, 2, true, true, true}));

TEST_F(BindingTest, AnswersTheSameStreamSourceOnEveryBinding) {
    QrvSource* first = session.BindStream();
    host::Transcript other;
    host::BufferPool otherBuffers;
    host::StreamService second(other, otherBuffers);
    EXPECT_EQ(first, session.module.RegisterQrv()(second.View()));
    // The second host is questioned in full although the source already exists, so every binding
    // repeats the exchange with the host it is given.
    EXPECT_EQ((Lines{"GetVersion 0 0", "GetSampleRate 0"}), other.Lines());
}

TEST_F(BindingTest, StreamSourceAnswersItsVersionAndKind) {
    QrvSource* source = session.BindStream();
    int32_t first = 0;
    int32_t second = 0;
    EXPECT_EQ(0, source->table->GetVersion(source, &first, &second));
    EXPECT_EQ(1, first);
    EXPECT_EQ(3, second);
    EXPECT_EQ(0, source->table->CheckKind(source, 1));
    EXPECT_EQ(11, source->table->CheckKind(source, 2));
    EXPECT_EQ(11, source->table->CheckKind(source, 0));
    EXPECT_EQ(0, source->table->Unnamed6(source, 1, 2, 3, 4));
    EXPECT_EQ(0, source->table->Unnamed7(source, 1, 2, 3, 4));
    EXPECT_EQ(0, source->table->Open(source, 4, 9, 9, 9, 9));
}

struct Threshold {
    int32_t level;
    Lines written;
};

class ThresholdTest : public ModuleTest, public testing::WithParamInterface<Threshold> {};

TEST_P(ThresholdTest, DropsLinesBelowTheVerboseLevel) {
    Start();
    // Selector 0 stands for 44100 Hz, which is what makes a 48 kHz file draw the warning.
    session.SetSampleFreq(0);
    session.SetVerbose(GetParam().level);
    // A 48 kHz file with an unknown fmt layout gives a warning, then an error.
    fixtures::WavFields fields;
    // The check accepts only format chunk sizes 16, 18 and 40, so 20 fails after the rate has been
    // compared.
    fields.fmtSize = 20;
    dir.Write("bad.wav", fixtures::BuildWav(fields));
    session.SetFile("bad.wav");
    EXPECT_EQ(GetParam().written, session.transcript.Only({"WriteMessage"}));
}

const std::string kRateWarning = texts::Written(2, texts::kSampleRate);
const std::string kLayoutError = texts::Written(3, texts::kFmtLayout);

// A line is written when its severity is at least the level. The warning has severity 2 and the
// error 3, so level 2 keeps both, level 3 only the error and level 4 neither.
INSTANTIATE_TEST_SUITE_P(Levels, ThresholdTest,
                         testing::Values(Threshold{0, {kRateWarning, kLayoutError}},
                                         Threshold{-1, {kRateWarning, kLayoutError}},
                                         Threshold{2, {kRateWarning, kLayoutError}},
                                         Threshold{3, {kLayoutError}}, Threshold{4, {}}));

TEST_F(BindingTest, DropsLinesWhileNoScriptHostIsBound) {
    session.BindStream();
    session.Open(4);
    session.SetDefaultPath(dir.Path());
    fixtures::WavFields fields;
    fields.fmtSize = 20;
    dir.Write("bad.wav", fixtures::BuildWav(fields));
    // Removes the lines of the stream binding, so that the comparison covers SetFile alone.
    session.transcript.Clear();
    session.SetFile("bad.wav");
    // The empty transcript also shows that no error notification went out, as callbacks are looked
    // up only when a script host is bound.
    EXPECT_EQ(Lines{}, session.transcript.Lines());
}

TEST_F(BindingTest, BeginsEveryLineWithTheModulesOwnFileName) {
    // The session's module is unloaded first, so the calls below reach the copy.
    session.module.Unload();
    std::string extension = host::DefaultModulePath().substr(host::DefaultModulePath().rfind('.'));
    std::string copy = dir.Path() + "abc" + extension;
    std::filesystem::copy_file(host::DefaultModulePath(), copy);
    ASSERT_TRUE(session.Load(copy)) << session.LoadError();
    Start();
    // At 282 characters the name exceeds the limit of 259, so it is refused before any open and
    // exactly one error line is written.
    session.SetFile("missing-name-too-long-" + std::string(260, 'x'));
    Lines lines = session.transcript.Only({"WriteMessage"});
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(0u, lines[0].find("WriteMessage 3 abc: ")) << lines[0];
}

TEST_F(BindingTest, StartsFromInitialStateWhenLoadedAgain) {
    Start();
    session.SetVerbose(4);
    session.SetRepeat(1);
    session.module.Unload();
    ASSERT_TRUE(session.Load());
    Start();
    session.SetFile(std::string(300, 'n'));
    // The refused name logs with severity 3, which level 4 would have dropped; the line appears
    // only because the reload reset the level.
    EXPECT_EQ(1u, session.transcript.Only({"WriteMessage 3"}).size());
}

}  // namespace
