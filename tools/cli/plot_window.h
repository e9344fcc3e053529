// The window `--from` and `--to` give a plot, read the same way by every command that draws.
#pragma once

#include <ostream>

#include "cli/option_table.h"
#include "plot/playback_plot.h"

namespace tool {

// False, with the usage error on `err`, for a window that ends before it starts.
bool ReadPlotWindow(const ParsedArguments& options, PlotWindow& window, std::ostream& err);

}  // namespace tool
