// What a plot of a stream shows, gathered while the stream flows: the envelope of the audio as
// the host got it, the notifications and message lines at their stream times, the points where a
// repeating file starts again, and the spans where the bus got no audio; all of the stream, or of
// a window of it. Every list is bounded, so a stream of any length needs the same memory, and
// nothing is dropped: marks are kept in series of binned counts (plot/mark_series.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plot/envelope.h"
#include "plot/mark_series.h"

namespace tool {

struct PlotSpan {
    uint64_t from;
    uint64_t to;  // frames, end excluded
};

class StreamPlot {
  public:
    static constexpr size_t kMostSpans = 4000;
    // Kinds and labels of marks kept apart; any more share one series.
    static constexpr size_t kMostSeries = 64;

    // `columns` is the most the envelope and each series keep; the plot covers stream frames
    // [from, to), to the end of the stream when `to` is beyond it.
    StreamPlot(uint16_t channels, uint32_t rate, size_t columns, uint64_t from = 0,
               uint64_t to = UINT64_MAX);

    // A buffer as the host got it: `count` bytes of big-endian 16-bit frames in a buffer of
    // `length`; the rest of the buffer is silence on the bus.
    void Returned(const uint8_t* data, uint32_t count, uint32_t length);
    // Marks at the current stream time; `label` is drawn beside the marker, `described` (the
    // timeline's line) is its tooltip.
    void Mark(MarkKind kind, const std::string& label, const std::string& described);
    // The same at a given frame; marks of one kind and label come in time order.
    void MarkAt(uint64_t frame, MarkKind kind, const std::string& label,
                const std::string& described);
    // A repeating file starts again at this byte of the stream.
    void LoopAt(uint64_t streamByte);
    // Names the lanes ("sent 1", "received 1", ...) instead of "ch 1", "ch 2", ...
    void NameLanes(std::vector<std::string> names) { laneNames_ = std::move(names); }
    const std::vector<std::string>& LaneNames() const { return laneNames_; }
    uint64_t StreamBytes() const { return streamBytes_; }

    const Envelope& Audio() const { return envelope_; }
    uint32_t Rate() const { return rate_; }
    // The first frame drawn; Audio() holds the frames from it.
    uint64_t From() const { return from_; }
    const std::vector<MarkSeries>& Series() const { return series_; }
    // Spans in stream frames, clipped to the window.
    const std::vector<PlotSpan>& Silences() const { return silences_; }
    // Spans of no audio beyond the bound, not drawn.
    uint64_t LeftOut() const { return leftOut_; }

  private:
    void Decode(const uint8_t* bytes, size_t count);
    // Decoded frames to the envelope, those within the window.
    void Keep(const int16_t* samples, size_t frames);
    bool InWindow(uint64_t frame) const { return frame >= from_ && frame < to_; }

    Envelope envelope_;
    uint32_t rate_;
    uint32_t frameBytes_;
    size_t columns_;
    uint64_t from_;
    uint64_t to_;
    uint64_t streamBytes_ = 0;
    uint64_t decodedFrames_ = 0;
    std::vector<uint8_t> partial_;  // bytes of a frame split across two buffers
    std::vector<int16_t> samples_;
    std::vector<MarkSeries> series_;
    std::vector<std::string> laneNames_;
    uint64_t marks_ = 0;  // marks so far, each one's order
    std::vector<PlotSpan> silences_;
    uint64_t leftOut_ = 0;
};

}  // namespace tool
