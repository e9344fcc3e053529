// The road of one file, played once, as the host application sees it.
#include "module_fixture.h"

namespace {

using RoadTest = ModuleTest;

TEST_F(RoadTest, OneStereoFilePlayedOnce) {
    fixtures::WavFields fields;
    fields.samples = fixtures::Ramp(2500);
    dir.Write("song.wav", fixtures::BuildWav(fields));

    session.BindStream();
    ASSERT_EQ(0, session.BindScript());
    // Opening song.wav below proves that the module puts in the missing separator.
    session.SetDefaultPath(dir.Path().substr(0, dir.Path().size() - 1));  // no trailing separator
    EXPECT_EQ(0, session.Open(4));
    session.SetFile("song.wav");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(0, session.Submit(1024));
    EXPECT_EQ(0, session.Close());

    // The 2500 bytes fill two buffers of 1024 and leave 452 for the third. Error 5 and state 0
    // come before that last part goes back. The fourth buffer finds no file, hence error 1, and
    // waits until Close returns it empty.
    EXPECT_EQ(
        (Lines{"GetVersion 0 0", "GetSampleRate 0", "GetCallback OnSonaqState 2 LC 0,1 200",
               "GetCallback OnSonaqError 2 LC 0,1 200", "OnSonaqState 1 song.wav",
               "ReturnBuffer 1024", "ReturnBuffer 1024", "OnSonaqError 5 song.wav",
               "OnSonaqState 0 song.wav", "ReturnBuffer 452", "OnSonaqError 1", "ReturnBuffer 0"}),
        Calls());
    EXPECT_EQ(fixtures::PairSwapped(fixtures::Ramp(2500)), session.buffers.Stream());
    EXPECT_EQ(0u, session.buffers.Outstanding());
}

}  // namespace
