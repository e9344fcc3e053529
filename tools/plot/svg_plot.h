// Draws a StreamPlot as a standalone SVG 1.1 file: one lane per channel with the waveform's
// envelope, a time axis in seconds and a level axis in fractions of full scale, a marker with a
// label at every notification and message line, dashed lines where a repeating file starts
// again, and shaded spans where the bus got no audio; marks too dense to draw are summed up, and
// no label runs into another. No scripts and no external references, so
// it opens in any browser.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plot/loop_seam.h"
#include "plot/stream_plot.h"

namespace tool {

// Something drawn below the stream's lanes, as wide as they are.
struct PlotPanel {
    double height;
    // Its elements, from `top` down, between `left` and `left + width`.
    std::function<std::string(double left, double width, double top)> draw;
};

// `title` heads the picture; `width` is the whole picture's width in pixels. With a `seam`, the
// loop seam up close follows below the stream.
std::string RenderSvg(const StreamPlot& plot, const std::string& title, size_t width,
                      const LoopSeam* seam = nullptr);
// The same with `panels` one below the other under the lanes.
std::string RenderSvg(const StreamPlot& plot, const std::string& title, size_t width,
                      const std::vector<PlotPanel>& panels);

}  // namespace tool
