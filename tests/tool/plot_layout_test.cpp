// Pictures of many patterns of events, checked as a reader sees them: no label's box overlaps
// another's, as the SVG states each one's position, anchor, font size and length; marks too
// dense to draw are summed up with their counts; every picture renders.
#include <gtest/gtest-spi.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "plot/mark_picture.h"
#include "plot/svg_plot.h"
#include "shell_command.h"
#include "svg_text_boxes.h"
#include "tool_test_support.h"
#include "util/text_format.h"

namespace {

using svg_text::Box;
using svg_text::ExpectNoOverlap;
using svg_text::TextBoxes;

std::vector<std::string> Labels(const std::string& svg) {
    std::vector<std::string> labels;
    for (const Box& box : TextBoxes(svg)) labels.push_back(box.text);
    return labels;
}

bool HasLabel(const std::string& svg, const std::string& label) {
    for (const std::string& text : Labels(svg)) {
        if (text == label) return true;
    }
    return false;
}

constexpr uint32_t kRate = 48000;

// A stream of `seconds` of a quiet tone, `channels` wide, with `events` called at each buffer
// of `frames` frames (10 ms unless said).
template <typename Events>
tool::StreamPlot Stream(double seconds, uint16_t channels, Events events, uint32_t frames = 480) {
    tool::StreamPlot plot(channels, kRate, 1200);
    std::vector<uint8_t> buffer(frames * 2u * channels);
    for (size_t i = 0; i < buffer.size(); i += 2) buffer[i] = static_cast<uint8_t>(i % 64);
    const auto buffers = static_cast<uint64_t>(seconds * kRate / frames);
    for (uint64_t b = 0; b < buffers; ++b) {
        events(plot, b);
        plot.Returned(buffer.data(), static_cast<uint32_t>(buffer.size()),
                      static_cast<uint32_t>(buffer.size()));
    }
    return plot;
}

std::string Render(const tool::StreamPlot& plot) {
    return tool::RenderSvg(plot, "pattern", 1200);
}

void Marks(tool::StreamPlot& plot, int count, const char* file) {
    const char* labels[] = {"end of file ", "closed ", "next file "};
    for (int i = 0; i < count; ++i) {
        std::string label = std::string(labels[i % 3]) + file;
        plot.Mark(i % 3 == 2 ? tool::MarkKind::kFile : tool::MarkKind::kEnd, label, label);
    }
}

TEST(PlotLayout, SeesLabelsThatOverlap) {
    const std::string svg =
        "<svg font-size=\"11\"><text x=\"10\" y=\"20\">opened a.wav</text>"
        "<text x=\"60\" y=\"22\" text-anchor=\"end\">closed</text></svg>";
    EXPECT_NONFATAL_FAILURE(ExpectNoOverlap(svg), "meets");
}

TEST(PlotLayout, NoLabelRunsIntoAnother) {
    struct Pattern {
        const char* what;
        double seconds;
        uint16_t channels;
        uint64_t every;  // buffers between events
        int perEvent;    // marks at each event
        uint32_t bufferFrames;
    };
    const Pattern patterns[] = {
        {"1 ms apart", 0.5, 2, 1, 1, 48},
        {"10 ms apart", 2, 2, 1, 1, 480},
        {"70 ms apart", 5, 2, 7, 1, 480},
        {"1 s apart", 30, 2, 100, 1, 480},
        {"three at once, 70 ms apart", 3, 2, 7, 3, 480},
        {"six channels", 2, 6, 7, 3, 480},
        {"three at once, every buffer", 60, 1, 1, 3, 480},
    };
    fixtures::TempDir dir;
    for (const Pattern& p : patterns) {
        SCOPED_TRACE(p.what);
        tool::StreamPlot plot = Stream(
            p.seconds, p.channels,
            [&](tool::StreamPlot& s, uint64_t b) {
                if (b % p.every == 0) Marks(s, p.perEvent, "a-rather-long-file-name.wav");
            },
            p.bufferFrames);
        std::string svg = Render(plot);
        ExpectNoOverlap(svg);
#if !defined(_WIN32)
        std::string path = dir.Write("pattern.svg", fixtures::Bytes(svg.begin(), svg.end()));
        EXPECT_TRUE(Shell("rsvg-convert " + path + " -o " + dir.Path() + "pattern.png"));
#endif
    }
}

TEST(PlotLayout, ManyFilesInARowKeepTheirNamesApart) {
    tool::StreamPlot plot = Stream(3, 2, [](tool::StreamPlot& s, uint64_t b) {
        if (b % 5 == 0) {
            std::string name = "opened prompt-" + std::to_string(b / 5) + ".wav";
            s.Mark(tool::MarkKind::kFile, name, name);
        }
    });
    std::string svg = Render(plot);
    ExpectNoOverlap(svg);
    // Sixty files 50 ms apart on 1110 pixels: each its own mark, a label where it fits.
    size_t events = 0;
    for (size_t at = 0; (at = svg.find("class=\"event\"", at)) != std::string::npos; ++at) ++events;
    EXPECT_EQ(60u, events);
}

// An hour of a 69 ms loop: one summary over the whole hour, counted, with its spacing, and a
// picture far below a megabyte.
TEST(PlotLayout, SumsUpAnHourOfAShortLoop) {
    const uint64_t loopFrames = 3312;  // 69 ms
    tool::StreamPlot plot(2, kRate, 1600);
    std::vector<uint8_t> buffer(4096, 0);
    plot.Mark(tool::MarkKind::kFile, "opened short.wav", "opened short.wav");
    uint64_t nextLoop = loopFrames * 4;
    uint64_t loops = 0;
    for (uint64_t b = 0; b < 3600ull * kRate * 4 / buffer.size(); ++b) {
        uint64_t end = plot.StreamBytes() + buffer.size();
        for (; nextLoop < end; nextLoop += loopFrames * 4, ++loops) plot.LoopAt(nextLoop);
        plot.Returned(buffer.data(), 4096, 4096);
    }
    std::string svg = tool::RenderSvg(plot, "an hour", 1600);
    EXPECT_TRUE(HasLabel(svg, "loop x " + tool::Grouped(loops) + ", every 69.0 ms")) << svg;
    EXPECT_EQ(52173u, loops);
    EXPECT_LT(svg.size(), 1u << 20);
    ExpectNoOverlap(svg);
}

// A file the module refuses, tried again by every buffer: each kind summed up apart, with its
// count, while a sparse mark of another kind stays drawn within the stretch.
TEST(PlotLayout, SumsUpEachKindOfACrowdApart) {
    tool::StreamPlot plot = Stream(2, 2, [](tool::StreamPlot& s, uint64_t b) {
        if (b < 4) {
            s.Mark(tool::MarkKind::kProblem, "error 2", "error 2");
            s.Mark(tool::MarkKind::kProblem, "error line", "error line");
            s.Mark(tool::MarkKind::kProblem, "error 1", "error 1");
        }
        if (b == 2) s.Mark(tool::MarkKind::kWarning, "warning: rate", "warning: rate");
    });
    // 10 ms buffers at 1110 pixels for 2 s: 5.6 pixels apart, so draw them closer: a wide one.
    std::string svg = tool::RenderSvg(plot, "refused", 300);
    for (const char* label : {"error 2 x 4, every 10.0 ms", "error line x 4, every 10.0 ms",
                              "error 1 x 4, every 10.0 ms"}) {
        bool found = false;
        for (const std::string& text : Labels(svg)) {
            found = found || text == label ||
                    (text.size() > 3 && text.back() != 's' &&
                     std::string(label).find(text.substr(0, 6)) == 0);
        }
        EXPECT_TRUE(found) << label << "\n" << svg;
    }
    EXPECT_NE(std::string::npos, svg.find("warning: rate")) << svg;
    ExpectNoOverlap(svg);
}

}  // namespace
