/*
 * Checks how submitted buffers are filled from raw and WAV files and handed back, by both the
 * order of the calls and the bytes delivered. Buffers are served in the order they came in, and
 * one buffer never holds bytes of two different files. A file's end shows when a read comes up
 * short, so error 5 and the closing state line precede the ReturnBuffer of that same buffer. Bytes
 * of a WAV file are swapped in pairs, while those of a raw file arrive as they are.
 */
#include "module_fixture.h"

namespace {

using fixtures::Bytes;
using fixtures::PairSwapped;
using fixtures::Ramp;
using StreamSourceTest = ModuleTest;

// The range must lie within bytes, as the iterators are not checked: from + count may reach the
// size but not pass it.
Bytes Slice(const Bytes& bytes, size_t from, size_t count) {
    return Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

TEST_F(StreamSourceTest, ARepeatedRawFileFillsTheBufferWithoutAGap) {
    Start();
    dir.Write("a.raw", Ramp(100));
    session.SetRepeat(1);
    session.SetFile("a.raw");
    session.Submit(250);
    EXPECT_EQ((Lines{"OnSonaqState 1 a.raw", "ReturnBuffer 250"}), Calls());
    EXPECT_EQ(fixtures::Concat({Ramp(100), Ramp(100), Ramp(50)}), session.buffers.Data(0));
}

TEST_F(StreamSourceTest, ARepeatedWavFileRestartsAtItsFirstSampleNeverInTheHeader) {
    Start();
    fixtures::WavFields fields;
    fields.fmtSize = 18;
    // The longer fmt chunk and the LIST chunk push the samples past the usual 44-byte header, so a
    // restart at a fixed offset of 44 would put header bytes into the buffer.
    fields.chunksBeforeData = {{"LIST", std::nullopt, Ramp(6, 100)}};
    fields.samples = Ramp(20);
    dir.Write("a.wav", fixtures::BuildWav(fields));
    session.SetRepeat(1);
    session.SetFile("a.wav");
    session.Submit(50);
    EXPECT_EQ(PairSwapped(fixtures::Concat({Ramp(20), Ramp(20), Ramp(10)})),
              session.buffers.Data(0));
}

TEST_F(StreamSourceTest, ARepeatedFileWithoutSamplesHandsEveryBufferBackEmpty) {
    Start();
    WriteWav("empty.wav", {});
    session.SetRepeat(1);
    session.SetFile("empty.wav");
    // Going back to the first sample gains nothing here, so a fill loop that went on until the
    // buffer was full would never finish. The file stays open and no end is reported.
    session.Submit(8);
    session.Submit(8);
    EXPECT_EQ((Lines{"OnSonaqState 1 empty.wav", "ReturnBuffer 0", "ReturnBuffer 0"}), Calls());
}

TEST_F(StreamSourceTest, TheEndOfAFileIsReportedWhileItsLastBufferIsFilled) {
    Start();
    dir.Write("a.raw", Ramp(1000));
    // These four wait until SetFile serves them with 400, 400 and 200 bytes. The fourth finds no
    // file, which brings the second error 1, and stays outstanding until Close.
    for (int i = 0; i < 4; ++i) session.Submit(400);
    session.SetFile("a.raw");
    EXPECT_EQ((Lines{"OnSonaqError 1", "OnSonaqState 1 a.raw", "ReturnBuffer 400",
                     "ReturnBuffer 400", "OnSonaqError 5 a.raw", "OnSonaqState 0 a.raw",
                     "ReturnBuffer 200", "OnSonaqError 1"}),
              Calls());
    EXPECT_EQ(Ramp(1000), session.buffers.Stream());
    EXPECT_EQ(1u, session.buffers.Outstanding());
    session.transcript.Clear();
    session.Close();
    EXPECT_EQ((Lines{"ReturnBuffer 0"}), Calls());
}

TEST_F(StreamSourceTest, AFileEndingAtABufferBoundaryEndsInTheNextBufferWithZeroBytes) {
    Start();
    dir.Write("a.raw", Ramp(800));
    session.SetFile("a.raw");
    // Named before it is written, which works because the name is not opened until a.raw has
    // ended. Two buffers take the 800 bytes, the third finds the end with 0 bytes, and b.raw goes
    // into the fourth.
    session.SetNextFile("b.raw");
    dir.Write("b.raw", Ramp(10, 7));
    for (int i = 0; i < 4; ++i) session.Submit(400);
    EXPECT_EQ((Lines{"OnSonaqState 1 a.raw", "ReturnBuffer 400", "ReturnBuffer 400",
                     "OnSonaqError 5 a.raw", "OnSonaqState 0 a.raw", "ReturnBuffer 0",
                     "OnSonaqState 1 b.raw", "OnSonaqError 5 b.raw", "OnSonaqState 0 b.raw",
                     "ReturnBuffer 10"}),
              Calls());
    EXPECT_EQ(Ramp(10, 7), session.buffers.Data(3));
}

TEST_F(StreamSourceTest, TheNextFileStartsInTheBufferAfterTheOneInWhichTheFirstEnded) {
    Start();
    dir.Write("a.raw", Ramp(500));
    dir.Write("b.raw", Ramp(300, 50));
    session.SetFile("a.raw");
    session.SetNextFile("b.raw");
    for (int i = 0; i < 3; ++i) session.Submit(400);
    EXPECT_EQ((Lines{"OnSonaqState 1 a.raw", "ReturnBuffer 400", "OnSonaqError 5 a.raw",
                     "OnSonaqState 0 a.raw", "ReturnBuffer 100", "OnSonaqState 1 b.raw",
                     "OnSonaqError 5 b.raw", "OnSonaqState 0 b.raw", "ReturnBuffer 300"}),
              Calls());
}

TEST_F(StreamSourceTest, CloseHandsEveryWaitingBufferBackEmptyInOrderThenClosesTheFile) {
    Start();
    WriteWav("long.wav", Ramp(4000));
    session.SetFile("long.wav");
    session.SetRepeat(1);
    session.transcript.Clear();
    // Three buffers waiting behind a zero-length one, which holds the queue.
    session.Submit(0);
    session.Submit(16);
    session.Submit(16);
    session.Submit(16);
    // The file is open and repeating, so the 16-byte buffers could be filled at once if they did
    // not have to wait their turn.
    EXPECT_EQ(Lines{}, Calls());
    session.Close();
    EXPECT_EQ((Lines{"ReturnBuffer 0", "ReturnBuffer 0", "ReturnBuffer 0", "ReturnBuffer 0",
                     "OnSonaqState 0 long.wav"}),
              Calls());
    EXPECT_EQ(0u, session.buffers.Outstanding());
}

TEST_F(StreamSourceTest, SwapsEachBytePairOfAWavBufferLeavingAnOddLastByte) {
    Start();
    WriteWav("a.wav", Ramp(100));
    session.SetRepeat(1);
    session.SetFile("a.wav");
    // Pairing starts anew in each buffer. This one takes byte 0 alone and leaves it; the next
    // takes 1 to 5, swaps 1 with 2 and 3 with 4, and leaves 5.
    session.Submit(1);
    session.Submit(5);
    EXPECT_EQ((Bytes{0}), session.buffers.Data(0));
    EXPECT_EQ((Bytes{2, 1, 4, 3, 5}), session.buffers.Data(1));
}

TEST_F(StreamSourceTest, SwapsTheWholeBufferEvenBeyondTheBytesRead) {
    Start();
    WriteWav("a.wav", Ramp(3));
    session.SetFile("a.wav");
    // Taking the buffer first and calling the module's table directly gives a chance to copy the
    // old contents. The file supplies 0, 1 and 2, so byte 2 trades places with the old byte 3, and
    // the old bytes after it are swapped among themselves.
    uint8_t* buffer = session.buffers.Submit(8);
    Bytes before(buffer, buffer + 8);
    session.source->table->SubmitBuffer(session.source, buffer, 8, 0, 0, 0, 0);
    Bytes expected = {1, 0, before[3], 2, before[5], before[4], before[7], before[6]};
    EXPECT_EQ(expected, session.buffers.Contents(0));
}

TEST_F(StreamSourceTest, AnOddNumberOfSampleBytesShiftsThePairingOnEveryLoop) {
    Start();
    WriteWav("odd.wav", Ramp(5));
    session.SetRepeat(1);
    session.SetFile("odd.wav");
    session.Submit(10);
    // The last byte of the first pass pairs with the first of the second: 0 1 2 3 4 0 1 2 3 4
    // becomes 1 0 3 2 0 4 2 1 4 3.
    EXPECT_EQ(PairSwapped(fixtures::Concat({Ramp(5), Ramp(5)})), session.buffers.Data(0));
}

TEST_F(StreamSourceTest, ReportsAMissingFileOnceUntilAnOpenIsTriedAgain) {
    Start();
    session.Submit(16);
    session.Submit(16);
    session.Close();
    session.Open(4);
    // Closing and reopening does not make error 1 due again, so this buffer waits silently. The
    // failed SetFile below does, as it tries an open.
    session.Submit(16);
    EXPECT_EQ((Lines{"OnSonaqError 1", "ReturnBuffer 0", "ReturnBuffer 0"}), Calls());
    session.transcript.Clear();
    session.SetFile("missing.raw");
    EXPECT_EQ((Lines{"OnSonaqError 2 missing.raw", "OnSonaqError 1"}), Calls());
}

struct EventCase {
    int32_t code;
    bool fileOpen;
    Lines calls;
};

class EventTest : public ModuleTest, public testing::WithParamInterface<EventCase> {};

TEST_P(EventTest, Event41WithoutAFileIsReported) {
    Start();
    dir.Write("a.raw", Ramp(10));
    if (GetParam().fileOpen) session.SetFile("a.raw");
    // Drops the line from opening a.raw, so what remains comes from the event alone.
    session.transcript.Clear();
    EXPECT_EQ(0, session.Event(GetParam().code));
    EXPECT_EQ(GetParam().calls, Calls());
}

// Code 40 is the counterpart that stays silent with and without a file; Event returns 0 in all
// four cases.
INSTANTIATE_TEST_SUITE_P(Events, EventTest,
                         testing::Values(EventCase{41, false, {"OnSonaqError 6"}},
                                         EventCase{41, true, {}}, EventCase{40, false, {}},
                                         EventCase{40, true, {}}));

TEST_F(StreamSourceTest, AZeroLengthBufferHoldsTheQueueUntilClose) {
    Start();
    dir.Write("a.raw", Ramp(100));
    session.SetFile("a.raw");
    session.Submit(0);
    // The file has bytes for this buffer, but it may not overtake the zero-length one ahead of it.
    session.Submit(10);
    EXPECT_EQ((Lines{"OnSonaqState 1 a.raw"}), Calls());
    session.Close();
    EXPECT_EQ(
        (Lines{"OnSonaqState 1 a.raw", "ReturnBuffer 0", "ReturnBuffer 0", "OnSonaqState 0 a.raw"}),
        Calls());
}

// A host that hands in its next buffer from inside each ReturnBuffer must not make the module
// nest a fill loop per buffer: a long file would then exhaust the stack.
TEST_F(StreamSourceTest, AHostHandingInBuffersFromReturnBufferStreamsALongFileInOrder) {
    Start();
    const uint32_t kFileSize = 1 << 20;
    const uint32_t kBufferSize = 16;
    dir.Write("long.raw", Ramp(kFileSize));
    session.SetFile("long.raw");
    uint32_t handedIn = 0;
    session.stream.onReturn = [&](uint8_t*, uint32_t count) {
        // The file fills 1048576 / 16 = 65536 buffers, and one more is needed to find its end with
        // 0 bytes, hence the + 1. The count goes up before Submit because that call can come back
        // into this callback before it returns.
        if (count > 0 && handedIn < kFileSize / kBufferSize + 1) {
            ++handedIn;
            session.Submit(kBufferSize);
        }
    };
    ++handedIn;
    session.Submit(kBufferSize);
    EXPECT_EQ(Ramp(kFileSize), session.buffers.Stream());
    EXPECT_EQ(kFileSize / kBufferSize + 1, session.buffers.Handbacks().size());
    // Leaves out the 65537 ReturnBuffer lines.
    Lines ends = session.transcript.Only({"OnSonaq"});
    EXPECT_EQ(
        (Lines{"OnSonaqState 1 long.raw", "OnSonaqError 5 long.raw", "OnSonaqState 0 long.raw"}),
        ends);
}

TEST_F(StreamSourceTest, AScriptFunctionCalledFromReturnBufferTakesEffectAtTheNextBuffer) {
    Start();
    dir.Write("a.raw", Ramp(100));
    dir.Write("b.raw", Ramp(100, 30));
    session.SetFile("a.raw");
    bool switched = false;
    session.stream.onReturn = [&](uint8_t*, uint32_t) {
        if (switched) return;
        // Set before SetFile, so that a buffer returned from now on can't select b.raw again and
        // start it over. The first buffer keeps bytes 0 to 9 of a.raw, and the next two take the
        // first 20 bytes of b.raw.
        switched = true;
        session.SetFile("b.raw");
    };
    session.Submit(10);
    session.Submit(10);
    session.Submit(10);
    EXPECT_EQ((Lines{"OnSonaqState 1 a.raw", "ReturnBuffer 10", "OnSonaqState 0 a.raw",
                     "OnSonaqState 1 b.raw", "ReturnBuffer 10", "ReturnBuffer 10"}),
              Calls());
    EXPECT_EQ(fixtures::Concat({Slice(Ramp(100), 0, 10), Slice(Ramp(100, 30), 0, 20)}),
              session.buffers.Stream());
}

}  // namespace
