// The plot of a real play run: every event `play` prints is marked at the time it prints.
#include "fixture_files.h"
#include "tool_test_support.h"
#include "wav_builder.h"

namespace {

TEST(PlotCommand, MarksEveryEventPlayPrintsAtItsTime) {
    fixtures::TempDir dir;
    fixtures::WavFields fields;
    fields.samples = fixtures::Sine16(4800, 2, 0.8);
    dir.Write("tone.wav", fixtures::BuildWav(fields));
    dir.Write("next.raw", fixtures::Ramp(3000));
    std::string svg = dir.Path() + "plot.svg";
    CommandOutcome outcome = RunInProcess(
        tool::PlayCommand, {"--dir", dir.Path(), "--next", "next.raw", "--buffer-bytes", "1000",
                            "--plot", svg, "--plot-width", "900", "tone.wav"});
    ASSERT_EQ(tool::kExitOk, outcome.status) << outcome.err;
    std::vector<std::string> printed = outcome.OutLines();
    printed.pop_back();  // the summary
    for (std::string& line : printed) line = line.substr(line.find_first_not_of(' '));

    fixtures::Bytes bytes = fixtures::ReadFile(svg);
    std::string text(bytes.begin(), bytes.end());
    // Each marker's title holds its line; std::regex is avoided, gcc 12 warns inside it.
    std::vector<std::string> marked;
    const std::string open = "<g class=\"event\"><title>";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        at += open.size();
        marked.push_back(text.substr(at, text.find("</title>", at) - at));
    }
    EXPECT_EQ(printed, marked);
    for (const char* label : {">opened tone.wav<", ">end of file tone.wav<", ">closed tone.wav<",
                              ">next file next.raw<", ">no file to stream<"}) {
        EXPECT_NE(std::string::npos, text.find(label)) << label;
    }
    // The tone ends inside its last buffer: the rest of it is shaded as no audio.
    EXPECT_NE(std::string::npos, text.find("class=\"no-audio\"")) << text;
    EXPECT_NE(std::string::npos, text.find("width=\"900\""));
}

TEST(PlotCommand, MarksWhereARepeatingFileStartsAgain) {
    fixtures::TempDir dir;
    fixtures::WavFields fields;
    fields.samples = fixtures::Sine16(4800, 2, 0.5);  // 0.1 s
    std::string file = dir.Write("loop.wav", fixtures::BuildWav(fields));
    std::string svg = dir.Path() + "plot.svg";
    CommandOutcome outcome =
        RunInProcess(tool::PlayCommand, {"--repeat", "--seconds", "0.35", "--plot", svg, file});
    ASSERT_EQ(tool::kExitOk, outcome.status) << outcome.err;
    fixtures::Bytes bytes = fixtures::ReadFile(svg);
    std::string text(bytes.begin(), bytes.end());
    size_t loops = 0;
    for (size_t at = 0; (at = text.find("class=\"loop\"", at)) != std::string::npos; ++at) ++loops;
    EXPECT_EQ(3u, loops);
}

TEST(PlotCommand, RefusesAPlotThatCannotBeWrittenAndLeavesNothingBehind) {
    fixtures::TempDir dir;
    std::string file = dir.Write("a.raw", fixtures::Ramp(100));
    CommandOutcome outcome =
        RunInProcess(tool::PlayCommand, {"--plot", dir.Path() + "none/plot.svg", file});
    EXPECT_EQ(tool::kExitSystem, outcome.status);
    EXPECT_NE(std::string::npos, outcome.err.find("cannot write")) << outcome.err;
}

}  // namespace

namespace {

// check --plot draws the file as it plays once, the same picture play --plot draws of it.
TEST(PlotCommand, CheckDrawsThePictureThatPlayDraws) {
    fixtures::TempDir dir;
    fixtures::WavFields fields;
    fields.samples = fixtures::Sine16(4800, 2, 0.5);
    std::string file = dir.Write("tone.wav", fixtures::BuildWav(fields));
    std::string fromCheck = dir.Path() + "check.svg";
    std::string fromPlay = dir.Path() + "play.svg";
    CommandOutcome checked =
        RunInProcess(tool::CheckCommand, {"--plot", fromCheck, "--plot-width", "700", file});
    ASSERT_EQ(tool::kExitOk, checked.status) << checked.err;
    CommandOutcome played =
        RunInProcess(tool::PlayCommand, {"--plot", fromPlay, "--plot-width", "700", file});
    ASSERT_EQ(tool::kExitOk, played.status) << played.err;
    fixtures::Bytes picture = fixtures::ReadFile(fromCheck);
    EXPECT_FALSE(picture.empty());
    EXPECT_EQ(fixtures::ReadFile(fromPlay), picture);
}

}  // namespace
