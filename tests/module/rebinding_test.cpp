// A host that binds again, or closes the stream from inside a hand-back, loses no buffer.
#include "module_fixture.h"

namespace {

using fixtures::Ramp;
using RebindingTest = ModuleTest;

TEST_F(RebindingTest, ANullRegistrationKeepsTheBoundHostAndItsBuffers) {
    Start();
    session.Submit(16);
    session.Submit(16);
    session.transcript.Clear();
    EXPECT_EQ(session.source, session.module.RegisterQrv()(nullptr));
    session.Close();
    EXPECT_EQ((Lines{"ReturnBuffer 0", "ReturnBuffer 0"}), session.transcript.Only({"Return"}));
    EXPECT_EQ(0u, session.buffers.Outstanding());

    // The host bound before still gets the buffers it hands in afterwards.
    dir.Write("a.raw", Ramp(8));
    session.SetFile("a.raw");
    session.Submit(8);
    EXPECT_EQ(Ramp(8), session.buffers.Stream());
}

TEST_F(RebindingTest, EachBufferGoesBackToTheHostThatHandedItIn) {
    Start();
    session.Submit(16);
    session.Submit(16);
    host::Transcript otherCalls;
    host::BufferPool otherBuffers;
    host::StreamService other(otherCalls, otherBuffers);
    QrvSource* source = session.module.RegisterQrv()(other.View());
    uint8_t* buffer = otherBuffers.Submit(8);
    source->table->SubmitBuffer(source, buffer, 8, 0, 0, 0, 0);

    // The file arrives: the waiting buffers are filled in order, each going back to its host.
    dir.Write("a.raw", Ramp(40));
    session.SetFile("a.raw");
    EXPECT_EQ(Ramp(32), session.buffers.Stream());
    fixtures::Bytes file = Ramp(40);
    EXPECT_EQ(fixtures::Bytes(file.begin() + 32, file.end()), otherBuffers.Stream());
    EXPECT_EQ(Lines{}, otherBuffers.Problems());
    EXPECT_EQ(0u, otherBuffers.Outstanding());
}

TEST_F(RebindingTest, CloseHandsBackEveryBufferToItsOwnHost) {
    Start();
    session.Submit(4);
    host::Transcript otherCalls;
    host::BufferPool otherBuffers;
    host::StreamService other(otherCalls, otherBuffers);
    QrvSource* source = session.module.RegisterQrv()(other.View());
    source->table->SubmitBuffer(source, otherBuffers.Submit(4), 4, 0, 0, 0, 0);
    session.Close();
    EXPECT_EQ(0u, session.buffers.Outstanding());
    EXPECT_EQ(0u, otherBuffers.Outstanding());
    EXPECT_EQ(Lines{"ReturnBuffer 0"}, otherCalls.Only({"Return"}));
}

// A host that calls Close from every hand-back Close makes must not nest one Close per buffer:
// with this many buffers that would exhaust the stack.
TEST_F(RebindingTest, ACloseFromInsideCloseLeavesTheRestToTheRunningOne) {
    Start();
    const uint32_t kWaiting = 100000;
    session.transcript.keep = false;
    session.buffers.keepHistory = false;
    for (uint32_t i = 0; i < kWaiting; ++i) session.Submit(4);
    uint32_t returned = 0;
    session.stream.onReturn = [&](uint8_t*, uint32_t) {
        ++returned;
        session.Close();
    };
    session.Close();
    session.stream.onReturn = nullptr;
    EXPECT_EQ(kWaiting, returned);
    EXPECT_EQ(0u, session.buffers.Outstanding());
}

// One level deep stays allowed: a buffer handed in from inside Close's hand-back is filled at once.
TEST_F(RebindingTest, ABufferHandedInFromInsideCloseIsFilledAndCloseStillEnds) {
    Start();
    dir.Write("a.raw", Ramp(100));
    session.Submit(0);  // waits at the head until Close
    session.SetFile("a.raw");
    session.transcript.Clear();
    bool once = false;
    session.stream.onReturn = [&](uint8_t*, uint32_t) {
        if (once) return;
        once = true;
        session.Submit(10);
    };
    session.Close();
    EXPECT_EQ((Lines{"ReturnBuffer 0", "ReturnBuffer 10", "OnSonaqState 0 a.raw"}), Calls());
    EXPECT_EQ(0u, session.buffers.Outstanding());
}

}  // namespace
