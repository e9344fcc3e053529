// The plot of a real play run: every event `play` prints is marked at the time it prints.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "fixture_files.h"
#include "tool_test_support.h"
#include "wav_builder.h"

namespace {

// Every event play prints is marked at the time play prints it, but a file's end and its close,
// which stand where its audio ends: play prints them at the start of the buffer the file ends in.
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
    // tone.wav's 4 800 frames end at 0.100 s, in the buffer from frame 4 750 (0.099 s) that
    // comes back with 200 of its 1 000 bytes; next.raw ends at a buffer's end, which the module
    // finds in the next buffer, empty, at its start.
    std::vector<std::string> expected;
    for (const std::string& line : printed) {
        const bool ends = line.find("(end of file) tone.wav") != std::string::npos ||
                          line.find("(closed) tone.wav") != std::string::npos;
        expected.push_back(!ends ? line
                                 : "0.100 s" + line.substr(line.find("  ")) +
                                       "; play prints it at 0.099 s, when the module fills the "
                                       "buffer the file ends in");
    }
    EXPECT_EQ(expected, marked);
    for (const char* label : {">opened tone.wav<", ">end of file tone.wav<", ">closed tone.wav<",
                              ">next file next.raw<", ">no file to stream<"}) {
        EXPECT_NE(std::string::npos, text.find(label)) << label;
    }
    // The tone ends inside its last buffer: the rest of it is shaded as no audio, from where its
    // end is drawn.
    const std::string shade = "<rect class=\"no-audio\" x=\"";
    const std::string line = "<line x1=\"";
    const size_t shaded = text.find(shade);
    ASSERT_NE(std::string::npos, shaded) << text;
    const size_t end = text.find(line, text.find("(end of file) tone.wav"));
    ASSERT_NE(std::string::npos, end);
    EXPECT_EQ(std::stod(text.substr(shaded + shade.size())),
              std::stod(text.substr(end + line.size())));
    // What the shading means stands below the lanes.
    EXPECT_NE(std::string::npos, text.find("class=\"legend\"")) << text;
    EXPECT_NE(std::string::npos, text.find(">no audio on the bus: a buffer came back short or "
                                           "empty<"));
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
    // Every buffer came back whole: nothing is shaded, and no legend explains shading.
    EXPECT_EQ(std::string::npos, text.find("class=\"no-audio\""));
    EXPECT_EQ(std::string::npos, text.find("class=\"legend\""));
}

// The x of the tick labelled `label` within the part of the picture from `from` on, or -1.
double TickAt(const std::string& svg, const std::string& label, size_t from = 0) {
    const size_t text = svg.find(">" + label + "</text>", from);
    const size_t tick = svg.rfind("<text class=\"tick\" x=\"", text);
    if (text == std::string::npos || tick == std::string::npos || tick < from) return -1;
    return std::stod(svg.substr(tick + std::string("<text class=\"tick\" x=\"").size()));
}

// A file made at 24 000 Hz plays twice as fast on a 48 kHz channel: under the stream's time,
// its own runs across the stretch it plays in, its half second where the stream's quarter is.
TEST(PlotCommand, DrawsTheFilesOwnTimeWhereTheChannelPlaysItAtAnotherRate) {
    fixtures::TempDir dir;
    fixtures::WavFields fields;
    fields.sampleRate = 24000;
    fields.samples = fixtures::Sine16(12000, 2, 0.5);
    std::string file = dir.Write("slow.wav", fixtures::BuildWav(fields));
    std::string svg = dir.Path() + "plot.svg";
    ASSERT_EQ(
        tool::kExitOk,
        RunInProcess(tool::PlayCommand, {"--plot", svg, "--plot-width", "1200", file}).status);
    fixtures::Bytes bytes = fixtures::ReadFile(svg);
    std::string text(bytes.begin(), bytes.end());
    const size_t own = text.find("<g class=\"file-time\">");
    ASSERT_NE(std::string::npos, own) << text;
    const double quarter = TickAt(text, "0.25 s");
    ASSERT_GT(quarter, 0);
    EXPECT_NEAR(quarter, TickAt(text, "0.5 s", own), 0.1);
    EXPECT_NEAR(70, TickAt(text, "0 s", own), 0.1);
    EXPECT_NE(std::string::npos, text.find("made at 24 000 Hz, it plays here at 48 000 Hz, 2.00 "
                                           "times too fast, high-pitched"));
}

// A plot is SVG: a name that says another format is refused before anything is drawn, as a
// viewer would read the file for what its name says.
TEST(PlotCommand, RefusesAPlotThatCannotBeWrittenAndLeavesNothingBehind) {
    fixtures::TempDir dir;
    std::string file = dir.Write("a.raw", fixtures::Ramp(100));
    const std::string& d = dir.Path();
    struct Case {
        tool::CommandFunction command;
        std::vector<std::string> arguments;
        std::string plot;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {tool::PlayCommand,
         {file},
         "none/plot.svg",
         tool::kExitSystem,
         "none/plot.svg: No such file or directory"},
        {tool::PlayCommand,
         {file},
         "plot.png",
         tool::kExitUsage,
         "sonaq-host: --plot writes an SVG picture: name it " + d + "plot.svg, not " + d +
             "plot.png\nUsage: sonaq-host play"},
        {tool::CheckCommand, {file}, "plot.PNG", tool::kExitUsage, "name it " + d + "plot.svg,"},
        {tool::CompareCommand,
         {file, file},
         "plot",
         tool::kExitUsage,
         "name it " + d + "plot.svg, not " + d + "plot\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot);
        std::vector<std::string> arguments = {"--plot", d + c.plot};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        CommandOutcome outcome = RunInProcess(c.command, arguments);
        EXPECT_EQ(c.status, outcome.status) << outcome.err;
        EXPECT_NE(std::string::npos, outcome.err.find(c.message)) << outcome.err;
        // Refused before the module is asked: nothing played, nothing drawn.
        if (c.status == tool::kExitUsage) {
            EXPECT_EQ("", outcome.out);
        }
        EXPECT_FALSE(std::filesystem::exists(d + c.plot));
    }
    // The extension in any case.
    EXPECT_EQ(tool::kExitOk, RunInProcess(tool::PlayCommand, {"--plot", d + "p.SVG", file}).status);
}

}  // namespace

namespace {

std::string Text(const fixtures::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// check --plot draws the file as it plays once, the picture play --plot draws of it, and its
// loop seam up close below.
TEST(PlotCommand, CheckDrawsThePictureThatPlayDrawsAndTheSeam) {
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
    std::string picture = Text(fixtures::ReadFile(fromCheck));
    std::string play = Text(fixtures::ReadFile(fromPlay));
    // All but the head and the background, whose height grows by the seam, and the end.
    std::string body = play.substr(play.find('\n', play.find("fill=\"#ffffff\"")) + 1);
    body = body.substr(0, body.rfind("</svg>"));
    EXPECT_NE(std::string::npos, picture.find(body));
    EXPECT_NE(std::string::npos, picture.find("<g class=\"seam\">"));
}

// A loop that clicks: the seam shows the stream as the module hands it back across the restart,
// the trailing bytes and the shifted pairing of an odd length with it, and the step it makes.
TEST(PlotCommand, ShowsTheLoopSeamAsItIsHeard) {
    fixtures::TempDir dir;
    fixtures::WavFields fields;
    fields.samples = fixtures::Sine16(1000, 2, 0.6, 3);  // ends mid-cycle
    fields.trailer = fixtures::Bytes{1, 2, 3};
    std::string file = dir.Write("clicks.wav", fixtures::BuildWav(fields));
    std::string svg = dir.Path() + "check.svg";
    // The trailing bytes play as noise: check says so, and draws the picture all the same.
    CommandOutcome checked = RunInProcess(tool::CheckCommand, {"--plot", svg, file});
    ASSERT_EQ(tool::kExitRejected, checked.status) << checked.err;
    std::string picture = Text(fixtures::ReadFile(svg));
    // The stream the module hands back, repeating, for comparison.
    std::string stream = dir.Path() + "stream.raw";
    CommandOutcome played =
        RunInProcess(tool::PlayCommand, {"--repeat", "--seconds", "0.05", "--out", stream, file});
    ASSERT_EQ(tool::kExitOk, played.status) << played.err;
    fixtures::Bytes bytes = fixtures::ReadFile(stream);
    const size_t restart = 4000 + 3;  // the samples and the trailing bytes
    // The largest step between frames near the restart, in the stream's own framing.
    double largest = 0;
    for (size_t frame = restart / 4 - 2; frame <= restart / 4 + 3; ++frame) {
        auto sample = [&](size_t f) {
            return static_cast<int16_t>(bytes[4 * f] << 8 | bytes[4 * f + 1]);
        };
        largest = std::max(largest, std::abs(sample(frame) - sample(frame - 1)) / 32768.0);
    }
    char expected[64];
    std::snprintf(expected, sizeof expected, "largest step at the restart %.4f", largest);
    EXPECT_NE(std::string::npos, picture.find(expected)) << expected;
    EXPECT_NE(std::string::npos, picture.find("class=\"seam-samples\""));
}

// A window that starts and ends inside a buffer, fewer samples than pixels: the samples
// themselves, at their exact times, as the stream holds them.
TEST(PlotCommand, DrawsTheSamplesOfASmallWindow) {
    fixtures::TempDir dir;
    fixtures::WavFields fields;
    fields.channels = 1;
    fields.samples = fixtures::Sine16(9600, 1, 0.9, 40);
    std::string file = dir.Write("tone.wav", fixtures::BuildWav(fields));
    std::string svg = dir.Path() + "zoom.svg";
    std::string stream = dir.Path() + "stream.raw";
    // 1000-byte buffers are 500 frames: the window [1234, 1834) starts and ends inside them.
    CommandOutcome played =
        RunInProcess(tool::PlayCommand,
                     {"--buffer-bytes", "1000", "--from", "0.025708333", "--to", "0.038208333",
                      "--plot", svg, "--plot-width", "1000", "--out", stream, file});
    ASSERT_EQ(tool::kExitOk, played.status) << played.err;
    std::string picture = Text(fixtures::ReadFile(svg));
    fixtures::Bytes bytes = fixtures::ReadFile(stream);
    size_t at = picture.find("class=\"samples\"");
    ASSERT_NE(std::string::npos, at) << picture;
    at = picture.find("points=\"", at) + 8;
    std::string points = picture.substr(at, picture.find('"', at) - at);
    // The lane: 110 pixels high, its middle 55 below its top; read from its frame.
    const std::string laneFrame = "<rect x=\"70.0\" y=\"";
    double top = std::stod(picture.substr(picture.find(laneFrame) + laneFrame.size()));
    std::vector<std::pair<double, double>> drawn;
    for (size_t p = 0; p < points.size();) {
        size_t comma = points.find(',', p);
        size_t space = points.find(' ', comma);
        drawn.emplace_back(std::stod(points.substr(p, comma - p)),
                           std::stod(points.substr(comma + 1, space - comma - 1)));
        p = space + 1;
    }
    ASSERT_EQ(600u, drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        size_t frame = 1234 + i;
        int16_t sample = static_cast<int16_t>(bytes[2 * frame] << 8 | bytes[2 * frame + 1]);
        EXPECT_NEAR(70 + 910.0 * static_cast<double>(i) / 600, drawn[i].first, 0.01);
        EXPECT_NEAR(top + 55 - 55 * sample / 32768.0, drawn[i].second, 0.01) << i;
    }
}

}  // namespace
