// The picture of a comparison: each RECEIVED channel below the SENT channel it carries, lined up
// as compare lined them up, with every dropout and glitch marked and labelled where it stands,
// on the lanes it concerns; below them the latency along the file, the residual's level along
// it, and the first events up close. `window` gives SENT's seconds drawn.
#pragma once

#include <string>

#include "compare/comparison.h"
#include "compare/recording.h"
#include "plot/playback_plot.h"
#include "util/failure.h"

namespace tool {

// Writes the SVG whole or not at all; false, with why in `failure`, when it cannot.
bool WriteComparePlot(const std::string& path, Recording& sent, Recording& received,
                      const Comparison& comparison, const std::string& title, size_t width,
                      const PlotWindow& window, Failure& failure,
                      const ProgressSink& progress = {});

}  // namespace tool
