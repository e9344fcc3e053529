// Draws a StreamPlot as a standalone SVG 1.1 file: one lane per channel with the waveform's
// envelope, a time axis in seconds and a level axis in fractions of full scale, a marker with a
// label at every notification and message line, dashed lines where a repeating file starts
// again, and shaded spans where the bus got no audio, with a legend; marks too dense to draw are
// summed up, and no label runs into another. No scripts and no external references, so it opens
// in any browser.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plot/loop_seam.h"
#include "plot/plot_foot.h"
#include "plot/stream_plot.h"

namespace tool {

// Something drawn below the stream's lanes, as wide as they are.
struct PlotPanel {
    double height;
    // Its elements, from `top` down, between `left` and `left + width`.
    std::function<std::string(double left, double width, double top)> draw;
};

// A line under the stream, in the colour of its kind: what a check of the file says of it.
struct PlotNote {
    MarkKind kind;
    std::string text;
};

// What a picture draws besides the stream itself.
struct PlotExtras {
    std::vector<PlotNote> notes;
    FileTime fileTime;  // the file's own time under the stream's, where the two differ
    std::vector<PlotPanel> panels;
};

// `title` heads the picture; `width` is the whole picture's width in pixels. With a `seam`, the
// loop seam up close follows below the stream.
std::string RenderSvg(const StreamPlot& plot, const std::string& title, size_t width,
                      const LoopSeam* seam = nullptr);
// The same with `panels` one below the other under the lanes.
std::string RenderSvg(const StreamPlot& plot, const std::string& title, size_t width,
                      const std::vector<PlotPanel>& panels);
std::string RenderSvg(const StreamPlot& plot, const std::string& title, size_t width,
                      const PlotExtras& extras);

}  // namespace tool
