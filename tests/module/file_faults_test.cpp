// Faults from the file system, through a test build of the module whose file input fails on
// request: every buffer still goes back exactly once, in order, and no byte is lost or invented.
#include "file_faults.h"

#include "module_fixture.h"

namespace {

using fixtures::Bytes;
using fixtures::Ramp;

// Stops at the opening quote so that it serves as a prefix: Count finds the line whichever file it
// names.
const char kReadErrorLine[] = "WriteMessage 3 sonaq: Cannot read file '";

std::string FaultyModulePath() {
#if defined(_WIN32)
    return host::ExecutableDirectory() + "faulty\\sonaq.dll";
#else
    return host::ExecutableDirectory() + "faulty/sonaq.so";
#endif
}

class FileFaultsTest : public ModuleTest {
  protected:
    // Stands in for ModuleTest::SetUp rather than calling it, since that one would load the
    // ordinary module, which is not the build these tests need. Start runs last, so each test
    // begins with an open stream and an empty transcript.
    void SetUp() override {
        ASSERT_TRUE(session.Load(FaultyModulePath())) << session.LoadError();
        setFaults_ = reinterpret_cast<void(HOST_CALL*)(const FileFaults*)>(
            session.module.Symbol("SonaqSetFileFaults"));
        ASSERT_NE(nullptr, setFaults_);
        Start();
    }
    // The faults are cleared while the module is still loaded: the base TearDown closes the stream
    // and unloads the module, and setFaults_ points into it.
    void TearDown() override {
        SetFaults({});
        ModuleTest::TearDown();
    }
    void SetFaults(const FileFaults& faults) { setFaults_(&faults); }

    // Plays `name` with the faults set once it is open, `buffers` buffers of `size` bytes.
    void Play(const std::string& name, const FileFaults& faults, int buffers, uint32_t size) {
        // With no faults set, SetFile can open the file and check a WAV header undisturbed. The
        // numbering of reads starts at the second SetFaults, so failAt 1 means the first read for
        // a buffer, for WAV and raw files alike.
        SetFaults({});
        session.SetFile(name);
        SetFaults(faults);
        for (int i = 0; i < buffers; ++i) session.Submit(size);
    }

    size_t Count(const std::string& prefix) const {
        return session.transcript.Only({prefix}).size();
    }

    // Covers every hand-back since the session began, as clearing the transcript does not clear
    // the pool. Tests that play several files in one session therefore note the number of
    // hand-backs beforehand and look only at later ones.
    std::vector<uint32_t> Counts() const {
        std::vector<uint32_t> counts;
        for (const auto& back : session.buffers.Handbacks()) counts.push_back(back.count);
        return counts;
    }

  private:
    void(HOST_CALL* setFaults_)(const FileFaults*) = nullptr;
};

struct ReadFault {
    int32_t failAt;  // reads are one per 30-byte buffer; read 4 meets the end of the file
    bool persistent;
    bool repeat;
    bool wav;
};

std::string Describe(const ReadFault& c) {
    return "read " + std::to_string(c.failAt) + (c.persistent ? " persistent" : " once") +
           (c.repeat ? ", repeat" : "") + (c.wav ? ", wav" : ", raw");
}

// A read error ends the buffer early; the file stays open and the next buffer tries again. One
// error line tells the user when reads start failing.
TEST_F(FileFaultsTest, AReadErrorEndsTheBufferEarlyAndTheNextOneTriesAgain) {
    const Bytes file = Ramp(100);
    // The fault falls before any byte is out, in the middle, or after 90 of the 100 bytes, where
    // the read would reach the end.
    for (int32_t failAt : {1, 2, 4}) {
        for (bool persistent : {false, true}) {
            for (bool repeat : {false, true}) {
                for (bool wav : {false, true}) {
                    ReadFault c{failAt, persistent, repeat, wav};
                    SCOPED_TRACE(Describe(c));
                    std::string name = wav ? "f.wav" : "f.raw";
                    if (wav) {
                        WriteWav(name, file);
                    } else {
                        dir.Write(name, file);
                    }
                    session.SetRepeat(repeat ? 1 : 0);
                    session.transcript.Clear();
                    size_t before = session.buffers.Handbacks().size();
                    // Eight buffers ask for 240 bytes, so a file played once still reaches its end
                    // after losing a buffer to the fault: with failAt 1 the counts are 0, 30, 30,
                    // 30, 10.
                    Play(name, {failAt, persistent ? 0 : 1, 0, 0, 0}, 8, 30);

                    Bytes stream;
                    std::vector<uint32_t> counts;
                    for (size_t i = before; i < session.buffers.Handbacks().size(); ++i) {
                        Bytes data = session.buffers.Data(session.buffers.Handbacks()[i].index);
                        stream.insert(stream.end(), data.begin(), data.end());
                        counts.push_back(session.buffers.Handbacks()[i].count);
                    }
                    // The module swaps the bytes of each pair in a WAV file. Swapping again gives
                    // back file order, and joining the buffers first is sound because each count
                    // here is even.
                    if (wav) stream = fixtures::PairSwapped(stream);
                    EXPECT_EQ(1u, Count(kReadErrorLine));
                    // What came out before the fault: nothing for failAt 1, 30 bytes for failAt 2,
                    // 90 for failAt 4.
                    size_t beforeFault = static_cast<size_t>(failAt - 1) * 30;
                    if (persistent) {
                        // Every buffer goes back, the ones after the fault empty; the file is
                        // not taken to have ended.
                        EXPECT_EQ(8u, counts.size());
                        EXPECT_EQ(fixtures::Repeated(file, beforeFault), stream);
                        EXPECT_EQ(0u, Count("OnSonaqError 5"));
                    } else if (repeat) {
                        EXPECT_EQ(8u, counts.size());
                        // One buffer's worth is missing from the 240 bytes asked for. The 210 that
                        // came run twice round the 100-byte file and 10 bytes into it again, with
                        // no gap where the read failed.
                        EXPECT_EQ(7u * 30, stream.size());
                        EXPECT_EQ(fixtures::Repeated(file, stream.size()), stream);
                    } else {
                        // The number of hand-backs is not checked here: once the file has ended,
                        // the buffers left over wait without a file until Close returns them.
                        EXPECT_EQ(file, stream);
                        EXPECT_EQ(1u, Count("OnSonaqError 5"));
                    }
                    SetFaults({});
                    session.Close();
                    EXPECT_EQ(0u, session.buffers.Outstanding());
                }
            }
        }
    }
}

// Reads 1 and 2 fail and share one line, then two good reads end that run, so the next failure is
// news again. The file is 300 bytes long so that its end plays no part.
TEST_F(FileFaultsTest, AnotherRunOfFailuresAfterAGoodReadGetsALineOfItsOwn) {
    dir.Write("f.raw", Ramp(300));
    Play("f.raw", {1, 2, 0, 0, 0}, 4, 30);
    EXPECT_EQ(1u, Count(kReadErrorLine));
    // Setting faults starts the numbering afresh, so this hits the very next read, the fifth of
    // the test.
    SetFaults({1, 1, 0, 0, 0});
    session.Submit(30);
    session.Submit(30);
    EXPECT_EQ(2u, Count(kReadErrorLine));
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 30, 30, 0, 30}), Counts());
    EXPECT_EQ(Ramp(90), session.buffers.Stream());
}

// A read that gives less than was asked for is neither an end nor an error. The module has to go
// on reading until the buffer is full, so only the last buffer, with the 10 bytes left of 100,
// comes back short.
TEST_F(FileFaultsTest, ShortReadsNeitherEndAFileNorLoseAByte) {
    for (bool wav : {false, true}) {
        SCOPED_TRACE(wav ? "wav" : "raw");
        std::string name = wav ? "f.wav" : "f.raw";
        if (wav) {
            WriteWav(name, Ramp(100));
        } else {
            dir.Write(name, Ramp(100));
        }
        session.transcript.Clear();
        size_t before = session.buffers.Handbacks().size();
        Play(name, {0, 0, 7, 0, 0}, 4, 30);
        std::vector<uint32_t> counts;
        for (size_t i = before; i < session.buffers.Handbacks().size(); ++i) {
            counts.push_back(session.buffers.Handbacks()[i].count);
        }
        EXPECT_EQ((std::vector<uint32_t>{30, 30, 30, 10}), counts);
        EXPECT_EQ(0u, Count(kReadErrorLine));
        EXPECT_EQ(1u, Count("OnSonaqError 5"));
    }
}

// Repeating needs a seek back to the start. The fourth buffer gets the last 10 bytes and goes back
// short when that seek fails; the fifth and sixth meet the same failure and go back empty. All
// three share one line, and error 5 stays away because the file has not been given up.
TEST_F(FileFaultsTest, ASeekThatFailsOnRestartLeavesTheFileOpenAndSaysSo) {
    session.SetRepeat(1);
    dir.Write("f.raw", Ramp(100));
    Play("f.raw", {0, 0, 0, 1, 0}, 6, 30);
    EXPECT_EQ((std::vector<uint32_t>{30, 30, 30, 10, 0, 0}), Counts());
    EXPECT_EQ(Ramp(100), session.buffers.Stream());
    EXPECT_EQ(1u, Count(kReadErrorLine));
    EXPECT_EQ(0u, Count("OnSonaqError 5"));

    // Once seeks work again the loop goes on from the first byte.
    SetFaults({});
    session.Submit(30);
    // Index 6 is the seventh buffer, the first one handed in after the faults were cleared.
    EXPECT_EQ(Ramp(30), session.buffers.Data(6));
}

TEST_F(FileFaultsTest, AnOpenThatFailsForAGoodFileIsReportedAsOneThatCannotBeOpened) {
    WriteWav("good.wav", Ramp(40));
    // Set before SetFile, unlike in Play, because here the open itself has to fail. Calls is
    // compared whole, which also proves that no WriteMessage line goes with error 2.
    SetFaults({0, 0, 0, 0, 1});
    session.SetFile("good.wav");
    session.Submit(8);
    EXPECT_EQ((Lines{"OnSonaqError 2 good.wav", "OnSonaqError 1"}), Calls());
    SetFaults({});
    session.SetFile("good.wav");
    EXPECT_EQ(1u, Count("OnSonaqState 1 good.wav"));
}

}  // namespace
