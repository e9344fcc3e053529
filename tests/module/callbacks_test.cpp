/*
 * Checks how the module looks up, calls and gives back the script's two callbacks, OnSonaqState
 * and OnSonaqError. The simulated script's answers must be set before the script host is bound,
 * since the lookup happens during binding. A test then provokes notifications and compares the
 * recorded calls as a whole, so an extra call fails it as surely as a missing one.
 */
#include "module_fixture.h"

namespace {

using host::CallbackAnswer;
using CallbacksTest = ModuleTest;

// A name that cannot be opened raises error notification 2 and nothing else.
void RaiseError(host::HostSession& session) {
    session.SetFile("no-such-file.raw");
}

TEST_F(CallbacksTest, LooksUpBothCallbacksWithTheirSignature) {
    session.BindStream();
    EXPECT_EQ(0, session.BindScript());
    EXPECT_EQ((Lines{"GetVersion 0 0", "GetSampleRate 0", "GetCallback OnSonaqState 2 LC 0,1 200",
                     "GetCallback OnSonaqError 2 LC 0,1 200"}),
              Calls());
}

TEST_F(CallbacksTest, SkipsTheNotificationsOfACallbackTheScriptDoesNotDefine) {
    session.script.answers["OnSonaqState"] = {CallbackAnswer::kUndefined};
    Start();
    dir.Write("a.raw", fixtures::Ramp(10));
    session.SetFile("a.raw");
    RaiseError(session);
    // Opening a.raw, and closing it when the next name is set, would each have called
    // OnSonaqState.
    EXPECT_EQ((Lines{"OnSonaqError 2 no-such-file.raw"}), Calls());
}

TEST_F(CallbacksTest, EchoesTheHostsReasonEvenAboveTheThreshold) {
    session.script.answers["OnSonaqState"] = {CallbackAnswer::kRefused, "wrong parameter types"};
    session.BindStream();
    // Level 4 drops ordinary error lines, yet the host's reason below is still written with
    // severity 3.
    session.SetVerbose(4);
    session.transcript.Clear();
    EXPECT_EQ(0, session.BindScript());
    EXPECT_EQ((Lines{"GetCallback OnSonaqState 2 LC 0,1 200",
                     "WriteMessage 3 sonaq: wrong parameter types",
                     "GetCallback OnSonaqError 2 LC 0,1 200"}),
              Calls());
}

TEST_F(CallbacksTest, ReadsAnUnterminatedReasonOnlyWithinItsBuffer) {
    session.script.answers["OnSonaqError"] = {CallbackAnswer::kRefused, "reason", true};
    session.BindStream();
    session.transcript.Clear();
    session.BindScript();
    Lines lines = session.transcript.Only({"WriteMessage"});
    ASSERT_EQ(1u, lines.size());
    // The lookup offers a buffer of 200 characters: 6 for "reason" and 194 of filler without a
    // terminator. Reading must stop at exactly 200.
    EXPECT_EQ("WriteMessage 3 sonaq: reason" + std::string(194, 'x'), lines[0]);
}

TEST_F(CallbacksTest, AnAnswerOfZeroWithoutHandleLeavesTheCallbackOut) {
    // The answer reports success but supplies no handle, so the module has to test the handle as
    // well.
    session.script.answers["OnSonaqError"] = {CallbackAnswer::kZeroWithoutHandle};
    Start();
    RaiseError(session);
    EXPECT_EQ(Lines{}, Calls());
}

TEST_F(CallbacksTest, BindingWithoutAHostNotifiesNothingUntilAHostIsBound) {
    Start();
    EXPECT_EQ(0, session.BindScriptWithoutHost());
    RaiseError(session);
    // This would also raise an error notification, so the empty transcript covers both ways of
    // reaching the script.
    session.SetFile(std::string(300, 'n'));  // would write an error line
    EXPECT_EQ(Lines{}, Calls());

    session.BindScript();
    session.transcript.Clear();
    RaiseError(session);
    EXPECT_EQ((Lines{"OnSonaqError 2 no-such-file.raw"}), Calls());
}

TEST_F(CallbacksTest, ReleaseGivesBothHandlesBackOnceAndSilencesTheScript) {
    Start();
    EXPECT_EQ(0, session.Release());
    EXPECT_EQ(0, session.Release());
    // Two releases give only two lines, because the second finds no handles left to give back.
    EXPECT_EQ((Lines{"ReleaseCallback OnSonaqState", "ReleaseCallback OnSonaqError"}), Calls());
    session.transcript.Clear();
    RaiseError(session);
    EXPECT_EQ(Lines{}, Calls());
    // The script host stays bound, so lines are still written.
    session.SetFile(std::string(300, 'n'));
    EXPECT_EQ(1u, session.transcript.Only({"WriteMessage 3"}).size());

    // Binding again looks the callbacks up anew, which brings the notifications back after a
    // release.
    session.BindScript();
    session.transcript.Clear();
    RaiseError(session);
    EXPECT_EQ((Lines{"OnSonaqError 2 no-such-file.raw"}), Calls());
}

TEST_F(CallbacksTest, ReleaseWithoutAScriptHostDoesNothing) {
    session.BindStream();
    // Clears the lines of the stream binding, so anything left comes from Release.
    session.transcript.Clear();
    EXPECT_EQ(0, session.Release());
    EXPECT_EQ(Lines{}, Calls());
}

TEST_F(CallbacksTest, AnEmptyTextIsPassedWithLengthOne) {
    Start();
    session.Submit(16);  // no file: error notification 1
    // The host's callback checks the block's length word against the text it points to.
    EXPECT_EQ((Lines{"OnSonaqError 1"}), Calls());
}

}  // namespace
