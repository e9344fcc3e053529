// The plot options every command that draws reads the same way: the window `--from` and `--to`
// give it, and the name `--plot` writes it to.
#pragma once

#include <ostream>

#include "cli/option_table.h"
#include "plot/playback_plot.h"

namespace tool {

// False, with the usage error on `err`, for a window that ends before it starts, or a plot
// named for another format than the SVG it is drawn in: a viewer would take it for what its
// name says.
bool ReadPlotWindow(const ParsedArguments& options, PlotWindow& window, std::ostream& err);

}  // namespace tool
