// The loop seam up close, as the part of a plot's SVG below the stream: per channel the samples
// across the restart, a line through points at their times, the restart marked and the largest
// step near it stated.
#pragma once

#include <string>

#include "plot/loop_seam.h"

namespace tool {

// The height the seam takes.
double SeamSvgHeight(const LoopSeam& seam);
// Its elements, from `top` down, between `left` and `left + width`.
std::string SeamSvg(const LoopSeam& seam, double left, double width, double top);

}  // namespace tool
