// The parts of a comparison's picture below its lanes: the latency along the file, the
// residual's level and the SNR along it, and each event up close.
#pragma once

#include <vector>

#include "compare/close_ups.h"
#include "compare/comparison.h"
#include "plot/svg_plot.h"

namespace tool {

// SENT's seconds [fromS, toS) are drawn, across the lanes' width.
PlotPanel TrackPanel(const Comparison& c, double sentRate, double receivedRate, double fromS,
                     double toS);
PlotPanel LevelPanel(const Comparison& c, double sentRate, double fromS, double toS);
// The SNR along the file, each channel's line broken where SENT has no sound.
PlotPanel SnrPanel(const Comparison& c, double sentRate, double fromS, double toS);
// None when there are no close-ups.
std::vector<PlotPanel> CloseUpPanels(const std::vector<CloseUp>& closeUps);

}  // namespace tool
