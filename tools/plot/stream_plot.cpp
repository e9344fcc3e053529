/*
 * Sorts a stream into an envelope, spans of no audio and series of marks, cut to the window
 * [from_, to_). Returned sends a buffer through the decoder, which delivers samples to Frames, and
 * then advances streamBytes_, the time that Mark uses.
 */
#include "plot/stream_plot.h"

#include <algorithm>

namespace tool {

// envelope_ is declared first, so its Channels() can be read by the members after it. A window
// that is empty or reversed becomes one frame long.
StreamPlot::StreamPlot(uint16_t channels, uint32_t rate, size_t columns, uint64_t from, uint64_t to)
    : envelope_(channels, columns),
      rate_(rate),
      frameBytes_(2u * envelope_.Channels()),
      columns_(columns),
      from_(from),
      to_(to > from ? to : from + 1),
      decoder_(envelope_.Channels()) {}

void StreamPlot::Returned(const uint8_t* data, uint32_t count, uint32_t length) {
    decoder_.Bytes(data, count, *this);
    if (count < length) {
        // With 4-byte frames, 1000 bytes in a first buffer of 4096 leave frames 250 to 1024
        // without audio. A span that touches the last one extends it and takes no new place.
        uint64_t from = std::max((streamBytes_ + count) / frameBytes_, from_);
        uint64_t to = std::min((streamBytes_ + length) / frameBytes_, to_);
        if (from >= to) {
            // Outside the window.
        } else if (!silences_.empty() && silences_.back().to >= from) {
            silences_.back().to = std::max(silences_.back().to, to);
        } else if (silences_.size() < kMostSpans) {
            silences_.push_back({from, to});
        } else {
            ++leftOut_;
        }
        // The missing bytes are decoded as silence, which keeps the frame count in Frames level
        // with the stream.
        decoder_.Silence(length - count, *this);
    }
    streamBytes_ += length;
}

void StreamPlot::Frames(const int16_t* samples, size_t frames) {
    const uint64_t first = decodedFrames_;
    decodedFrames_ += frames;
    const uint64_t from = std::max(first, from_);
    const uint64_t to = std::min(decodedFrames_, to_);
    if (from >= to) return;
    // Skips the frames before the window: a block from frame 900 with a window from 1000 starts
    // 100 frames in.
    envelope_.AddFrames(samples + (from - first) * envelope_.Channels(),
                        static_cast<size_t>(to - from));
}

void StreamPlot::Mark(MarkKind kind, const std::string& label, const std::string& described) {
    MarkAt(streamBytes_ / frameBytes_, kind, label, described);
}

void StreamPlot::MarkAt(uint64_t frame, MarkKind kind, const std::string& label,
                        const std::string& described, MarkLanes lanes) {
    if (!InWindow(frame)) return;
    for (MarkSeries& series : series_) {
        if (series.Kind() == kind && series.Label() == label) {
            series.Add(frame, described, marks_++);
            return;
        }
    }
    // The first 63 kinds and labels get a series of their own; the 64th place is \"other events\",
    // which stays last and takes whatever matches none of them.
    if (series_.size() + 1 < kMostSeries) {
        series_.emplace_back(kind, label, columns_, lanes);
    } else if (series_.size() + 1 == kMostSeries) {
        series_.emplace_back(MarkKind::kProblem, "other events", columns_);
    }
    series_.back().Add(frame, described, marks_++);
}

void StreamPlot::LoopAt(uint64_t streamByte) {
    MarkAt(streamByte / frameBytes_, MarkKind::kLoop, "loop", "the file starts again");
}

}  // namespace tool
