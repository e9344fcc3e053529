/*
 * Checks what a script and a host see when a file is named: which names and files open, which are
 * refused, and what becomes of a refused one. SetFile tries the file at once and reports state 1
 * or error 2; Submit then fills its buffer, first trying again a WAV file that was refused for its
 * contents. Tests compare the whole transcript, so an extra call or a changed order fails them
 * too. Those that care about a single step clear the transcript just before it.
 */
#include <filesystem>

#include "module_fixture.h"
#include "module_texts.h"

namespace {

using fixtures::Bytes;
using fixtures::Ramp;
using OpenFileTest = ModuleTest;

const std::string kChannelsLine = texts::Written(3, texts::kChannels);

// Binds by hand instead of calling Start, which would open the stream too early. Until Open there
// is no bandwidth to hold the channels against, so the file is refused but its name is kept, and
// the first Submit after Open opens it.
TEST_F(OpenFileTest, AWavFileOpenedBeforeTheStreamWaitsUntilTheBandwidthIsKnown) {
    session.BindStream();
    session.BindScript();
    session.SetDefaultPath(dir.Path());
    WriteWav("a.wav", Ramp(8));
    session.transcript.Clear();
    session.SetFile("a.wav");
    EXPECT_EQ((Lines{"OnSonaqError 2 a.wav", kChannelsLine}), Calls());

    session.Open(4);
    session.transcript.Clear();
    session.Submit(8);
    EXPECT_EQ((Lines{"OnSonaqState 1 a.wav", "ReturnBuffer 8"}), Calls());
    EXPECT_EQ(fixtures::PairSwapped(Ramp(8)), session.buffers.Data(0));

    // After Close the previous bandwidth still applies.
    session.Close();
    session.SetFile("a.wav");
    EXPECT_EQ(Lines{}, session.transcript.Only({"OnSonaqError 2"}));
}

// A sample rate of 0 cannot match the file's, which brings the warning, and a fmt size of 20
// brings the rejection. Both must show, the warning first.
TEST_F(OpenFileTest, WarnsOfTheRateBeforeRejectingAnUnknownLayout) {
    Start();
    session.SetSampleFreq(0);
    fixtures::WavFields fields;
    fields.fmtSize = 20;
    dir.Write("a.wav", fixtures::BuildWav(fields));
    session.SetFile("a.wav");
    ASSERT_EQ(3u, Calls().size());
    // Finding the text at position 0 means the line starts with it; the rest of the line is left
    // open.
    EXPECT_EQ(0u, Calls()[0].find("WriteMessage 2 sonaq: Sample rate of .wav file"));
    EXPECT_EQ("OnSonaqError 2 a.wav", Calls()[1]);
    EXPECT_EQ("WriteMessage 3 sonaq: Unknown fmt chunk layout.", Calls()[2]);
}

// A file that opens but fails the check stays pending, so each Submit reads it anew and repeats
// all three calls.
TEST_F(OpenFileTest, APendingWavFileThatFailsIsTriedAgainByEveryBuffer) {
    Start();
    fixtures::WavFields fields;
    fields.formatTag = 3;
    dir.Write("float.wav", fixtures::BuildWav(fields));
    session.SetFile("float.wav");
    session.transcript.Clear();
    session.Submit(16);
    session.Submit(16);
    const std::string kFmtLine = texts::Written(3, texts::kFmtChunk);
    EXPECT_EQ((Lines{"OnSonaqError 2 float.wav", kFmtLine, "OnSonaqError 1",
                     "OnSonaqError 2 float.wav", kFmtLine, "OnSonaqError 1"}),
              Calls());
}

// Here the name is dropped, in contrast to a file refused for its contents: neither Submit repeats
// error 2, and error 1 comes just once for the two buffers.
TEST_F(OpenFileTest, AFileThatCannotBeOpenedIsForgottenWithoutALine) {
    Start();
    session.SetFile("missing.wav");
    session.Submit(16);
    session.Submit(16);
    EXPECT_EQ((Lines{"OnSonaqError 2 missing.wav", "OnSonaqError 1"}), Calls());
}

TEST_F(OpenFileTest, ADirectoryIsNoFileToStream) {
    Start();
    std::filesystem::create_directory(dir.Path() + "sub");
    session.SetFile("sub");
    session.SetFile("");
    EXPECT_EQ((Lines{"OnSonaqError 2 sub", "OnSonaqError 2"}), Calls());
}

struct NameCase {
    const char* name;
    bool wav;
};

class WavNameTest : public ModuleTest, public testing::WithParamInterface<NameCase> {};

// Raw files stream from their first byte unchanged; WAV names get the check and the swap.
TEST_P(WavNameTest, OnlyANameEndingInDotWavInAnyCaseIsAWavFile) {
    Start();
    fixtures::WavFields fields;
    fields.samples = Ramp(8);
    Bytes file = fixtures::BuildWav(fields);
    dir.Write(GetParam().name, file);
    session.SetFile(GetParam().name);
    // The buffer is as large as the whole file, header included, so a raw file fits exactly, while
    // a WAV file gives just its 8 sample bytes.
    session.Submit(static_cast<uint32_t>(file.size()));
    Bytes expected = GetParam().wav ? fixtures::PairSwapped(Ramp(8)) : file;
    EXPECT_EQ(expected, session.buffers.Data(0));
}

// "a.wave" goes on after the ending and "wav" has no dot, so both count as raw.
INSTANTIATE_TEST_SUITE_P(Names, WavNameTest,
                         testing::Values(NameCase{"a.wav", true}, NameCase{"a.WaV", true},
                                         NameCase{"A.WAV", true}, NameCase{"a.wave", false},
                                         NameCase{"a.raw", false}, NameCase{"wav", false}));

// The header claims 2 bytes of data, yet all 12 after it are streamed: 8 samples and the 4 of the
// trailer, swapped in pairs like the rest.
TEST_F(OpenFileTest, StreamsAWavFileToItsPhysicalEndPastTheDataChunk) {
    Start();
    fixtures::WavFields fields;
    fields.samples = Ramp(8);
    fields.trailer = {'L', 'I', 'S', 'T'};
    fields.dataSize = 2;
    dir.Write("a.wav", fixtures::BuildWav(fields));
    session.SetFile("a.wav");
    session.Submit(64);
    EXPECT_EQ(fixtures::PairSwapped(fixtures::Bytes{0, 1, 2, 3, 4, 5, 6, 7, 'L', 'I', 'S', 'T'}),
              session.buffers.Data(0));
}

TEST_F(OpenFileTest, OpensNamesWithBackslashesAndRelativeToTheExecutable) {
    Start();
    std::filesystem::create_directory(dir.Path() + "sub");
    dir.Write("sub/a.raw", Ramp(4));
    session.SetFile("sub\\a.raw");
    EXPECT_EQ((Lines{"OnSonaqState 1 sub\\a.raw"}), Calls());

    // ".." stands for the executable's own directory.
    std::string name =
        "sonaq-beside-exe-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".raw";
    // This file lies outside the fixture directory, so the test has to remove it itself. The
    // object's address in the name keeps it apart from other files there.
    std::string besideExe = host::ExecutableDirectory() + name;
    fixtures::WriteFile(besideExe, Ramp(4));
    session.transcript.Clear();
    session.SetFile("..\\" + name);
    // Opening another file closes the current one first, and both notifications carry the name as
    // the script wrote it, backslash included.
    EXPECT_EQ((Lines{"OnSonaqState 0 sub\\a.raw", "OnSonaqState 1 ..\\" + name}), Calls());
    session.Close();  // Windows keeps an open file from being removed
    EXPECT_EQ("OnSonaqState 0 ..\\" + name, Calls().back());
    std::filesystem::remove(besideExe);
}

// The file that was playing is closed even though the new name is refused, so the next buffer
// finds nothing to play. The script gets the name cut to its first 259 characters.
TEST_F(OpenFileTest, RefusesANameThatDoesNotFitWithoutOpeningAnything) {
    Start();
    dir.Write("a.raw", Ramp(4));
    session.SetFile("a.raw");
    session.transcript.Clear();
    std::string longName(300, 'n');
    session.SetFile(longName);
    session.Submit(4);
    EXPECT_EQ((Lines{"OnSonaqState 0 a.raw", "OnSonaqError 2 " + longName.substr(0, 259),
                     texts::Written(3, texts::kNameTooLong), "OnSonaqError 1"}),
              Calls());
}

// At 254 characters the name passes by itself and is reported in full; it is the directory put
// before it that makes the path too long.
TEST_F(OpenFileTest, RefusesAPathThatDoesNotFitAfterTheDefaultDirectory) {
    Start();
    std::string name = std::string(250, 'n') + ".raw";
    session.SetFile(name);
    EXPECT_EQ((Lines{"OnSonaqError 2 " + name, texts::Written(3, texts::kPathTooLong)}), Calls());
}

}  // namespace
