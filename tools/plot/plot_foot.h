// What stands below a stream's lanes: the time axis; where the channel plays the file at another
// rate than its own, the file's own time beneath it; a legend of what the picture shades; and the
// count of labels left out for room. Every row's height is known before anything is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tool {

// The file's own time, where the channel plays it at another rate: the stream's frames
// [first, first + frames) are the file's, made at `rate`.
struct FileTime {
    uint32_t rate = 0;  // 0: the file plays at its own rate, or has none
    uint64_t first = 0;
    uint64_t frames = 0;
};

struct PlotFoot {
    // The lanes: x of their left edge and their width; the stream time at the left edge and
    // the seconds across them, at the stream's rate.
    double left = 0;
    double width = 0;
    double start = 0;
    double seconds = 0;
    uint32_t rate = 0;
    FileTime fileTime;
    bool noAudio = false;  // spans of no audio are shaded
    size_t hiddenLabels = 0;

    // From the lanes' bottom edge.
    double Height(double pictureWidth) const;
    std::string Svg(double lanesBottom, double pictureWidth) const;
};

// Seconds between ticks: 1, 2 or 5 times a power of ten, as many as fit with their labels
// `labelWidth` pixels wide apart, ten at the most.
double TickStep(double seconds, double plotWidth, double labelWidth);

}  // namespace tool
