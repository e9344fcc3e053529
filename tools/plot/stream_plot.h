// What a plot of a stream shows, gathered while the stream flows: the envelope of the audio as
// the host got it, the notifications and message lines at their stream times, the points where a
// repeating file starts again, and the spans where the bus got no audio; all of the stream, or of
// a window of it. Every list is bounded, so a stream of any length needs the same memory, and
// nothing is dropped: marks are kept in series of binned counts (plot/mark_series.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/stream_decoder.h"
#include "plot/envelope.h"
#include "plot/mark_series.h"
#include "util/frame_sink.h"

namespace tool {

struct PlotSpan {
    uint64_t from;
    uint64_t to;  // frames, end excluded
};

class StreamPlot : public FrameSink {
  public:
    static constexpr size_t kMostSpans = 4000;
    // Kinds and labels of marks kept apart; any more share one series.
    static constexpr size_t kMostSeries = 64;

    // `columns` is the most the envelope and each series keep; the plot covers stream frames
    // [from, to), to the end of the stream when `to` is beyond it.
    StreamPlot(uint16_t channels, uint32_t rate, size_t columns, uint64_t from = 0,
               uint64_t to = UINT64_MAX);

    // Frames of the stream, in its order, as samples.
    void Frames(const int16_t* interleaved, size_t frames) override;

    // A buffer as the host got it: `count` bytes of big-endian 16-bit frames in a buffer of
    // `length`; the rest of the buffer is silence on the bus.
    void Returned(const uint8_t* data, uint32_t count, uint32_t length);
    // Marks at the current stream time; `label` is drawn beside the marker, `described` (the
    // timeline's line) is its tooltip.
    void Mark(MarkKind kind, const std::string& label, const std::string& described);
    // The same at a given frame; marks of one kind and label come in time order, and concern
    // the lanes the first of them names.
    void MarkAt(uint64_t frame, MarkKind kind, const std::string& label,
                const std::string& described, MarkLanes lanes = {});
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
    bool InWindow(uint64_t frame) const { return frame >= from_ && frame < to_; }

    Envelope envelope_;
    uint32_t rate_;
    uint32_t frameBytes_;
    size_t columns_;
    uint64_t from_;
    uint64_t to_;
    uint64_t streamBytes_ = 0;
    uint64_t decodedFrames_ = 0;
    std::vector<MarkSeries> series_;
    std::vector<std::string> laneNames_;
    uint64_t marks_ = 0;  // marks so far, each one's order
    std::vector<PlotSpan> silences_;
    uint64_t leftOut_ = 0;
    StreamDecoder decoder_;  // for buffers as the host got them, into Frames
};

}  // namespace tool
