/*
 * Turns a plot's mark series into a list of single marks and a list of summed-up stretches.
 * ChooseMarks walks each series' bins once, growing a stretch while neighbours crowd, then either
 * lists its marks or has SummaryLabel write the text for the whole stretch. A stretch stays within
 * one series, so marks of two series may still lie close together. Both lists are sorted at the
 * end because they fill up series by series.
 */
#include "plot/mark_picture.h"

#include <algorithm>

#include "util/text_format.h"

namespace tool {
namespace {

// A stretch of one series' bins that crowd each other.
struct Stretch {
    size_t first;  // bins [first, last]
    size_t last;
    uint64_t count = 0;
};

std::string SummaryLabel(const MarkSeries& series, const Stretch& stretch, uint32_t rate) {
    const std::vector<MarkBin>& bins = series.Bins();
    uint64_t smallest = UINT64_MAX;
    uint64_t largest = 0;
    for (size_t b = stretch.first; b <= stretch.last; ++b) {
        if (bins[b].count > 1) {
            smallest = std::min(smallest, bins[b].smallestGap);
            largest = std::max(largest, bins[b].largestGap);
        }
        // The gap before the stretch's first bin leads out of the stretch, so it is left out.
        if (b > stretch.first) {
            smallest = std::min(smallest, bins[b].gapBefore);
            largest = std::max(largest, bins[b].gapBefore);
        }
    }
    std::string label = series.Label() + " x " + Grouped(stretch.count);
    // Regular: the gaps differ by no more than a frame, or a hundredth.
    if (smallest != UINT64_MAX && largest - smallest <= std::max<uint64_t>(1, smallest / 100)) {
        // A stretch of n marks has n - 1 gaps: 11 marks over 44100 frames at 44100 Hz give "every
        // 100.0 ms". Only stretches of two or more marks get here, so the divisor is not zero.
        double span = static_cast<double>(bins[stretch.last].last - bins[stretch.first].first);
        label += Printed(", every %.1f ms",
                         1000.0 * span / static_cast<double>(stretch.count - 1) / rate);
    }
    return label;
}

}  // namespace

MarkPicture ChooseMarks(const StreamPlot& plot, double framesPerPixel, double closest) {
    MarkPicture picture;
    const double crowded = closest * framesPerPixel;  // in frames
    for (const MarkSeries& series : plot.Series()) {
        const std::vector<MarkBin>& bins = series.Bins();
        size_t b = 0;
        while (b < bins.size()) {
            // A stretch grows while the next bin's first mark is near its last one.
            Stretch stretch{b, b, bins[b].count};
            // A bin remembers only its first and last mark, so three or more cannot be drawn
            // singly; two can, when they are far enough apart.
            bool dense =
                bins[b].count > 2 || (bins[b].count == 2 && bins[b].last - bins[b].first < crowded);
            while (stretch.last + 1 < bins.size() &&
                   static_cast<double>(bins[stretch.last + 1].first - bins[stretch.last].last) <
                       crowded) {
                ++stretch.last;
                stretch.count += bins[stretch.last].count;
                dense = true;
            }
            if (dense) {
                picture.summaries.push_back(
                    {bins[stretch.first].first, bins[stretch.last].last, series.Kind(),
                     stretch.count, SummaryLabel(series, stretch, plot.Rate()), series.Lanes()});
            } else {
                // Joining a second bin makes a stretch dense, so this one is a single bin of one
                // or two marks.
                for (size_t k = stretch.first; k <= stretch.last; ++k) {
                    picture.marks.push_back({bins[k].first, bins[k].firstOrder, series.Kind(),
                                             series.Label(), bins[k].firstDescribed,
                                             series.Lanes()});
                    if (bins[k].count == 2) {
                        picture.marks.push_back({bins[k].last, bins[k].lastOrder, series.Kind(),
                                                 series.Label(), bins[k].lastDescribed,
                                                 series.Lanes()});
                    }
                }
            }
            b = stretch.last + 1;
        }
    }
    std::sort(picture.marks.begin(), picture.marks.end(),
              [](const DrawnMark& a, const DrawnMark& b) { return a.order < b.order; });
    // Spans that start at the same frame keep the order of their series.
    std::stable_sort(picture.summaries.begin(), picture.summaries.end(),
                     [](const MarkSummary& a, const MarkSummary& b) { return a.from < b.from; });
    return picture;
}

}  // namespace tool
