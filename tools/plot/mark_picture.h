// Which marks a picture draws one by one and which it sums up: within each series, marks closer
// together than a few pixels can show become one span over the whole stretch they crowd, with
// their count and, where it is regular, their spacing ("loop x 52,252, every 68.9 ms"); marks
// with room around them are drawn where they are. Every mark is either drawn or counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plot/stream_plot.h"

namespace tool {

struct DrawnMark {
    uint64_t frame;
    uint64_t order;
    MarkKind kind;
    std::string label;
    std::string described;
    MarkLanes lanes;
};

struct MarkSummary {
    uint64_t from;  // frames of its first and last mark
    uint64_t to;
    MarkKind kind;
    uint64_t count;
    std::string label;  // "loop x 52,252, every 68.9 ms"
    MarkLanes lanes;
};

struct MarkPicture {
    std::vector<DrawnMark> marks;  // in time order
    std::vector<MarkSummary> summaries;
};

// `framesPerPixel` of the picture; marks nearer than `closest` pixels are summed up.
MarkPicture ChooseMarks(const StreamPlot& plot, double framesPerPixel, double closest);

}  // namespace tool
