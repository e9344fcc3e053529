#include "plot/stream_plot.h"

#include <algorithm>

namespace tool {

StreamPlot::StreamPlot(uint16_t channels, uint32_t rate, size_t columns, uint64_t from, uint64_t to)
    : envelope_(channels, columns),
      rate_(rate),
      frameBytes_(2u * envelope_.Channels()),
      columns_(columns),
      from_(from),
      to_(to > from ? to : from + 1) {}

void StreamPlot::Returned(const uint8_t* data, uint32_t count, uint32_t length) {
    Decode(data, count);
    if (count < length) {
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
        static const uint8_t kZeros[4096] = {};
        for (uint32_t left = length - count; left > 0;) {
            uint32_t step = std::min<uint32_t>(left, sizeof kZeros);
            Decode(kZeros, step);
            left -= step;
        }
    }
    streamBytes_ += length;
}

// Big-endian 16-bit frames into the envelope; a frame cut by the end of a buffer is completed
// by the next one.
void StreamPlot::Decode(const uint8_t* bytes, size_t count) {
    size_t used = 0;
    while (!partial_.empty() && used < count) {
        partial_.push_back(bytes[used++]);
        if (partial_.size() == frameBytes_) {
            samples_.resize(envelope_.Channels());
            for (size_t i = 0; i < samples_.size(); ++i) {
                samples_[i] = static_cast<int16_t>(partial_[2 * i] << 8 | partial_[2 * i + 1]);
            }
            Keep(samples_.data(), 1);
            partial_.clear();
        }
    }
    size_t frames = (count - used) / frameBytes_;
    samples_.resize(frames * envelope_.Channels());
    const uint8_t* at = bytes + used;
    for (size_t i = 0; i < samples_.size(); ++i) {
        samples_[i] = static_cast<int16_t>(at[2 * i] << 8 | at[2 * i + 1]);
    }
    Keep(samples_.data(), frames);
    partial_.insert(partial_.end(), at + frames * frameBytes_, bytes + count);
}

void StreamPlot::Keep(const int16_t* samples, size_t frames) {
    const uint64_t first = decodedFrames_;
    decodedFrames_ += frames;
    const uint64_t from = std::max(first, from_);
    const uint64_t to = std::min(decodedFrames_, to_);
    if (from >= to) return;
    envelope_.AddFrames(samples + (from - first) * envelope_.Channels(),
                        static_cast<size_t>(to - from));
}

void StreamPlot::Mark(MarkKind kind, const std::string& label, const std::string& described) {
    MarkAt(streamBytes_ / frameBytes_, kind, label, described);
}

void StreamPlot::MarkAt(uint64_t frame, MarkKind kind, const std::string& label,
                        const std::string& described) {
    if (!InWindow(frame)) return;
    for (MarkSeries& series : series_) {
        if (series.Kind() == kind && series.Label() == label) {
            series.Add(frame, described, marks_++);
            return;
        }
    }
    if (series_.size() + 1 < kMostSeries) {
        series_.emplace_back(kind, label, columns_);
    } else if (series_.size() + 1 == kMostSeries) {
        series_.emplace_back(MarkKind::kProblem, "other events", columns_);
    }
    series_.back().Add(frame, described, marks_++);
}

void StreamPlot::LoopAt(uint64_t streamByte) {
    MarkAt(streamByte / frameBytes_, MarkKind::kLoop, "loop", "the file starts again");
}

}  // namespace tool
