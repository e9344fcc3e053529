/*
 * Draws a loop seam as a heading, one boxed lane per channel and a row of times below. Both
 * functions build on the same lane height and gap, so the caller can reserve SeamSvgHeight before
 * SeamSvg draws. The interleaved samples are split by channel and handed to a SampleLine, on a
 * time scale that all lanes share, so the restart stands at the same x in each.
 */
#include "plot/seam_svg.h"

#include <algorithm>
#include <sstream>

#include "plot/sample_line.h"
#include "plot/xml_text.h"
#include "util/text_format.h"

namespace tool {
namespace {

constexpr double kSeamLane = 80;
constexpr double kSeamLaneGap = 12;
// A step at the seam larger than this (1 % of full scale, as `check` judges a click) is red.
constexpr double kClickStepShown = 0.01;

}  // namespace

double SeamSvgHeight(const LoopSeam& seam) {
    // 20 pixels for the heading, 92 for a lane with its gap and 24 for the times: two channels
    // take 228. SeamSvg uses the same 20 and 92, so they must change together.
    return 20 + seam.channels * (kSeamLane + kSeamLaneGap) + 24;
}

std::string SeamSvg(const LoopSeam& seam, double left, double plotWidth, double seamTop) {
    std::ostringstream svg;
    // The vector holds a sample per channel for each frame; the 1 avoids a division by zero when
    // there are no channels.
    const size_t frames = seam.frames.size() / std::max<uint16_t>(1, seam.channels);
    // With one frame the span would be 0 and x would divide by it; with none, `frames - 1` would
    // wrap around.
    if (frames < 2) return "";
    const double span = static_cast<double>(frames - 1);
    // The first frame falls on the left edge and the last on the right: 101 frames across 500
    // pixels stand 5 pixels apart.
    auto x = [&](double frame) { return left + plotWidth * frame / span; };
    // Milliseconds per frame: at 32000 Hz it is 0.03125, so a restart at frame 320 comes 10.0 ms
    // in.
    const double ms = 1000.0 / seam.rate;
    svg << "<g class=\"seam\">\n";
    svg << Printed(
        "<text class=\"label\" x=\"%.1f\" y=\"%.1f\">%s</text>\n", left, seamTop + 12,
        XmlText(Printed("loop seam: the last %.1f ms and the first %.1f ms as the module "
                        "hands them back across the restart",
                        seam.restart * ms, (span - seam.restart) * ms))
            .c_str());
    const double restartX = x(seam.restart);
    for (uint16_t c = 0; c < seam.channels; ++c) {
        const double top = seamTop + 20 + c * (kSeamLane + kSeamLaneGap);
        auto y = [&](int sample) {
            // Silence lies in the middle of the lane, -32768 on its bottom edge and 32767 just
            // short of its top, as y grows downwards in SVG.
            return top + kSeamLane / 2 - (kSeamLane / 2) * sample / 32768.0;
        };
        svg << Printed(
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
            "stroke=\"#999999\"/>\n",
            left, top, plotWidth, kSeamLane);
        svg << Printed("<text class=\"axis\" x=\"4\" y=\"%.1f\">ch %u</text>\n",
                       top + kSeamLane / 2 + 4, static_cast<unsigned>(c + 1));
        SampleLine line;
        for (size_t f = 0; f < frames; ++f) {
            line.Add(x(static_cast<double>(f)), y(seam.frames[f * seam.channels + c]));
        }
        svg << line.Svg("seam-samples", "seam-points", 1.4);
        svg << Printed(
            "<line class=\"restart\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" "
            "stroke=\"#7d3c98\" stroke-dasharray=\"4,3\"/>\n",
            restartX, top, restartX, top + kSeamLane);
        // A channel without a step of its own is shown as 0, and so not in red.
        const double step = c < seam.steps.size() ? seam.steps[c] : 0;
        svg << Printed(
            "<text class=\"label\" x=\"%.1f\" y=\"%.1f\" fill=\"%s\">largest step at the "
            "restart %.4f of full scale</text>\n",
            restartX + 4, top + 11, step > kClickStepShown ? "#c0392b" : "#7d3c98", step);
    }
    const double bottom = seamTop + 20 + seam.channels * (kSeamLane + kSeamLaneGap) - 2;
    svg << Printed(
        "<text class=\"tick\" x=\"%.1f\" y=\"%.1f\">%s</text>\n"
        "<text class=\"tick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n",
        left, bottom + 12, XmlText(Printed("-%.1f ms", seam.restart * ms)).c_str(),
        left + plotWidth, bottom + 12,
        XmlText(Printed("+%.1f ms", (span - seam.restart) * ms)).c_str());
    svg << Printed(
        "<text class=\"tick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">restart</text>\n",
        restartX, bottom + 12);
    svg << "</g>\n";
    return svg.str();
}

}  // namespace tool
