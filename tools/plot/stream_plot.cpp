#include "plot/stream_plot.h"

#include <algorithm>

namespace tool {

StreamPlot::StreamPlot(uint16_t channels, uint32_t rate, size_t columns)
    : envelope_(channels, columns), rate_(rate), frameBytes_(2u * envelope_.Channels()) {}

void StreamPlot::Returned(const uint8_t* data, uint32_t count, uint32_t length) {
    Decode(data, count);
    if (count < length) {
        uint64_t from = (streamBytes_ + count) / frameBytes_;
        uint64_t to = (streamBytes_ + length) / frameBytes_;
        if (!silences_.empty() && silences_.back().to >= from) {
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
            envelope_.AddFrames(samples_.data(), 1);
            partial_.clear();
        }
    }
    size_t frames = (count - used) / frameBytes_;
    samples_.resize(frames * envelope_.Channels());
    const uint8_t* at = bytes + used;
    for (size_t i = 0; i < samples_.size(); ++i) {
        samples_[i] = static_cast<int16_t>(at[2 * i] << 8 | at[2 * i + 1]);
    }
    envelope_.AddFrames(samples_.data(), frames);
    partial_.insert(partial_.end(), at + frames * frameBytes_, bytes + count);
}

void StreamPlot::Mark(MarkKind kind, const std::string& label, const std::string& described) {
    if (marks_.size() >= kMostMarks) {
        ++leftOut_;
        return;
    }
    marks_.push_back({streamBytes_ / frameBytes_, kind, label, described});
}

void StreamPlot::LoopAt(uint64_t streamByte) {
    if (loops_.size() >= kMostMarks) {
        ++leftOut_;
        return;
    }
    loops_.push_back(streamByte / frameBytes_);
}

}  // namespace tool
