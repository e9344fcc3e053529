// Every mark of one kind and label ("loop", "end of file a.wav", "error: ..."), kept in bins of
// stream time, in memory that does not grow with the stream: when the bins run out, neighbours
// merge and each spans twice the frames. A bin knows how many marks it holds, the first and the
// last, and the gaps between them, so a picture can draw sparse marks where they are and sum up
// dense ones, counted, over the time they cover, with their spacing where it is regular.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tool {

enum class MarkKind {
    kFile,     // opened, next file
    kEnd,      // end of file, closed
    kProblem,  // no file to stream, rejected, stream event without a file, error lines
    kWarning,  // warning lines
    kLoop,     // a repeating file starts again
};

// The lanes a mark concerns: `count` of them from `first`; none counted, every lane.
struct MarkLanes {
    uint16_t first = 0;
    uint16_t count = 0;
};

struct MarkBin {
    uint64_t index;  // covers frames [index * span, (index + 1) * span)
    uint64_t count;
    uint64_t first;  // frames of its first and last mark
    uint64_t last;
    // The gaps between marks within the bin, and from the mark before its first one (0 for the
    // series' first mark).
    uint64_t smallestGap;
    uint64_t largestGap;
    uint64_t gapBefore;
    std::string firstDescribed;  // the timeline's lines of its first and last mark
    std::string lastDescribed;
    uint64_t firstOrder;  // when they came among all marks, for marks at one frame
    uint64_t lastOrder;
};

class MarkSeries {
  public:
    MarkSeries(MarkKind kind, const std::string& label, size_t mostBins, MarkLanes lanes = {});

    // Marks come in stream order; `order` counts every mark of the picture as it comes.
    void Add(uint64_t frame, const std::string& described, uint64_t order);

    MarkKind Kind() const { return kind_; }
    const std::string& Label() const { return label_; }
    MarkLanes Lanes() const { return lanes_; }
    uint64_t Count() const { return count_; }
    uint64_t BinFrames() const { return binFrames_; }
    // The bins that hold marks, in time order.
    const std::vector<MarkBin>& Bins() const { return bins_; }

  private:
    void Merge();

    MarkKind kind_;
    std::string label_;
    size_t mostBins_;
    MarkLanes lanes_;
    uint64_t binFrames_ = 1;
    uint64_t count_ = 0;
    uint64_t lastFrame_ = 0;
    std::vector<MarkBin> bins_;
};

}  // namespace tool
