/*
 * Drives a module session with script calls and buffers, and compares the calls the module makes
 * back with an expected transcript. SetFile acts at once, while a name given to SetNextFile waits
 * until no file is open. A buffer submitted with no file open stays waiting and is served by a
 * later open. Each test calls Start first and writes its files before the call that has to open
 * them.
 */
#include "module_fixture.h"
#include "module_texts.h"

namespace {

using fixtures::Bytes;
using fixtures::Ramp;
using ScriptFunctionsTest = ModuleTest;

TEST_F(ScriptFunctionsTest, OnlySelectorOneMeans48000Hz) {
    Start();
    fixtures::WavFields fields;
    fields.sampleRate = 48000;
    dir.Write("a.wav", fixtures::BuildWav(fields));
    struct Row {
        int32_t selector;
        bool warned;
    };
    for (Row row : {Row{1, false}, Row{48000, true}, Row{0, true}, Row{-1, true}}) {
        session.SetSampleFreq(row.selector);
        // Cleared after the selector call, so a warning found below comes from opening the file.
        session.transcript.Clear();
        session.SetFile("a.wav");
        EXPECT_EQ(row.warned, !session.transcript.Only({"WriteMessage 2"}).empty())
            << "selector " << row.selector;
    }
}

TEST_F(ScriptFunctionsTest, SetFileWhilePlayingSwitchesAtTheNextBuffer) {
    Start();
    dir.Write("a.raw", Ramp(100));
    // The ramp starts at 40, so b.raw's first ten bytes, 40 to 49, can't be mistaken for bytes 10
    // to 19 of a.raw.
    dir.Write("b.raw", Ramp(100, 40));
    session.SetFile("a.raw");
    session.Submit(10);
    session.SetFile("b.raw");
    session.Submit(10);
    EXPECT_EQ((Lines{"OnSonaqState 1 a.raw", "ReturnBuffer 10", "OnSonaqState 0 a.raw",
                     "OnSonaqState 1 b.raw", "ReturnBuffer 10"}),
              Calls());
    EXPECT_EQ(Ramp(10, 40), session.buffers.Data(1));
}

TEST_F(ScriptFunctionsTest, SetFileWithAMissingNameWhilePlaying) {
    Start();
    dir.Write("a.raw", Ramp(100));
    session.SetFile("a.raw");
    session.SetFile("missing.raw");
    EXPECT_EQ((Lines{"OnSonaqState 1 a.raw", "OnSonaqState 0 a.raw", "OnSonaqError 2 missing.raw"}),
              Calls());
    // The failed switch has already closed a.raw, so this buffer finds no file and stays waiting.
    session.Submit(10);
    EXPECT_EQ("OnSonaqError 1", Calls().back());

    // With a buffer already waiting, error 1 comes at once.
    session.SetFile("a.raw");
    // The buffer left waiting took bytes 0 to 9, so this one gets the other 90 and ends the file.
    // The next one is then left waiting.
    session.Submit(200);
    session.Submit(10);
    session.transcript.Clear();
    session.SetFile("missing.raw");
    EXPECT_EQ((Lines{"OnSonaqError 2 missing.raw", "OnSonaqError 1"}), Calls());
}

TEST_F(ScriptFunctionsTest, NextFileWaitsWhileTheCurrentFileRepeats) {
    Start();
    dir.Write("a.raw", Ramp(10));
    dir.Write("b.raw", Ramp(10, 90));
    session.SetRepeat(1);
    session.SetFile("a.raw");
    session.SetNextFile("b.raw");
    session.Submit(25);
    EXPECT_EQ((Lines{"OnSonaqState 1 a.raw", "ReturnBuffer 25"}), Calls());

    // Once repeat is off, the file ends at its next end and the next file follows.
    session.SetRepeat(0);
    // The 25 bytes were two full passes and half of a third, so five remain for this buffer and
    // b.raw starts in the next. b.raw then fills its buffer exactly, so its end is not seen yet
    // and no error 5 follows.
    session.Submit(10);
    session.Submit(10);
    EXPECT_EQ((Lines{"OnSonaqState 1 a.raw", "ReturnBuffer 25", "OnSonaqError 5 a.raw",
                     "OnSonaqState 0 a.raw", "ReturnBuffer 5", "OnSonaqState 1 b.raw",
                     "ReturnBuffer 10"}),
              Calls());
}

TEST_F(ScriptFunctionsTest, NextFileWithNoFileOpenOpensAtOnce) {
    Start();
    dir.Write("a.raw", Ramp(10));
    session.Submit(4);
    session.SetNextFile("a.raw");
    EXPECT_EQ((Lines{"OnSonaqError 1", "OnSonaqState 1 a.raw", "ReturnBuffer 4"}), Calls());
}

TEST_F(ScriptFunctionsTest, SetFileForgetsANameSetAsNext) {
    Start();
    dir.Write("a.raw", Ramp(10));
    dir.Write("b.raw", Ramp(10, 5));
    dir.Write("c.raw", Ramp(10, 9));
    session.SetFile("c.raw");
    session.SetNextFile("a.raw");
    session.SetFile("b.raw");
    session.Submit(10);
    session.Submit(10);
    // b.raw ended in the buffer before, so this one would open a.raw if its name were still kept.
    // Error 1 shows that no name is left.
    session.Submit(10);
    EXPECT_EQ((Lines{"OnSonaqState 1 c.raw", "OnSonaqState 0 c.raw", "OnSonaqState 1 b.raw",
                     "ReturnBuffer 10", "OnSonaqError 5 b.raw", "OnSonaqState 0 b.raw",
                     "ReturnBuffer 0", "OnSonaqError 1"}),
              Calls());
}

TEST_F(ScriptFunctionsTest, AMissingNextFileIsReportedWhenItsTurnComes) {
    Start();
    dir.Write("a.raw", Ramp(10));
    session.SetFile("a.raw");
    session.SetNextFile("missing.raw");
    EXPECT_EQ((Lines{"OnSonaqState 1 a.raw"}), Calls());
    session.Submit(20);
    session.Submit(20);
    EXPECT_EQ((Lines{"OnSonaqState 1 a.raw", "OnSonaqError 5 a.raw", "OnSonaqState 0 a.raw",
                     "ReturnBuffer 10", "OnSonaqError 2 missing.raw", "OnSonaqError 1"}),
              Calls());
}

TEST_F(ScriptFunctionsTest, ANextFileIsResolvedOnlyWhenItIsOpened) {
    Start();
    fixtures::TempDir other;
    dir.Write("a.raw", Ramp(4));
    other.Write("b.raw", Ramp(4, 70));
    session.SetFile("a.raw");
    session.SetNextFile("b.raw");
    // Set after b.raw was named but before its turn, and b.raw exists just in this directory.
    // a.raw is already open and plays on.
    session.SetDefaultPath(other.Path());
    session.Submit(8);
    session.Submit(8);
    EXPECT_EQ(Ramp(4, 70), session.buffers.Data(1));
}

TEST_F(ScriptFunctionsTest, AFailingWavHeaderWithBuffersWaitingIsReportedTwice) {
    Start();
    session.Submit(16);
    session.transcript.Clear();
    fixtures::WavFields fields;
    fields.riff = "JUNK";
    dir.Write("bad.wav", fixtures::BuildWav(fields));
    // With a buffer waiting, the bad header is reported twice before error 1. A missing name in
    // the same position gives error 2 once.
    session.SetFile("bad.wav");
    const std::string kRiffLine = texts::Written(3, texts::kRiffHeader);
    EXPECT_EQ((Lines{"OnSonaqError 2 bad.wav", kRiffLine, "OnSonaqError 2 bad.wav", kRiffLine,
                     "OnSonaqError 1"}),
              Calls());
}

TEST_F(ScriptFunctionsTest, ADefaultPathThatDoesNotFitLeavesTheDirectoryUnchanged) {
    Start();
    dir.Write("a.raw", Ramp(4));
    session.SetDefaultPath(std::string(300, 'd'));
    session.SetFile("a.raw");
    EXPECT_EQ((Lines{texts::Written(3, texts::kDefaultPathTooLong), "OnSonaqState 1 a.raw"}),
              Calls());
}

TEST_F(ScriptFunctionsTest, ANextNameThatDoesNotFitIsRefusedAtOnce) {
    Start();
    dir.Write("a.raw", Ramp(4));
    dir.Write("b.raw", Ramp(4));
    session.SetFile("a.raw");
    session.SetNextFile("b.raw");
    // The refused name also clears b.raw: after a.raw ends, the second buffer gets error 1 instead
    // of b.raw. The error line carries the first 259 of the 280 characters.
    session.SetNextFile(std::string(280, 'n'));
    session.Submit(8);
    session.Submit(8);
    EXPECT_EQ((Lines{"OnSonaqState 1 a.raw", "OnSonaqError 2 " + std::string(259, 'n'),
                     texts::Written(3, texts::kNameTooLong), "OnSonaqError 5 a.raw",
                     "OnSonaqState 0 a.raw", "ReturnBuffer 4", "OnSonaqError 1"}),
              Calls());
}

}  // namespace
