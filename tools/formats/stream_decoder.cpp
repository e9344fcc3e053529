/*
 * Cuts a byte stream that arrives in pieces of any size into whole frames of samples. Decode first
 * tops up the frame left in partial_, then converts the whole frames that follow in one go, and
 * keeps the tail for the next call. Silence takes the same path, so its zeros can finish a cut
 * frame.
 */
#include "formats/stream_decoder.h"

#include <algorithm>

namespace tool {

StreamDecoder::StreamDecoder(uint16_t channels) : frameBytes_(2u * channels) {}

void StreamDecoder::Bytes(const uint8_t* stream, size_t count, FrameSink& sink) {
    Decode(stream, count, sink);
}

void StreamDecoder::Silence(size_t count, FrameSink& sink) {
    static const uint8_t kZeros[4096] = {};
    for (size_t left = count; left > 0;) {
        size_t step = std::min(left, sizeof kZeros);
        Decode(kZeros, step, sink);
        left -= step;
    }
}

void StreamDecoder::Decode(const uint8_t* bytes, size_t count, FrameSink& sink) {
    if (frameBytes_ == 0) return;
    size_t used = 0;
    while (!partial_.empty() && used < count) {
        partial_.push_back(bytes[used++]);
        if (partial_.size() == frameBytes_) {
            samples_.resize(frameBytes_ / 2);
            for (size_t i = 0; i < samples_.size(); ++i) {
                // The high byte comes first: 0xFF 0xFE makes 65534, which as 16 bits is -2.
                samples_[i] = static_cast<int16_t>(partial_[2 * i] << 8 | partial_[2 * i + 1]);
            }
            sink.Frames(samples_.data(), 1);
            partial_.clear();
        }
    }
    const size_t frames = (count - used) / frameBytes_;
    const uint8_t* at = bytes + used;
    if (frames > 0) {
        samples_.resize(frames * frameBytes_ / 2);
        for (size_t i = 0; i < samples_.size(); ++i) {
            samples_[i] = static_cast<int16_t>(at[2 * i] << 8 | at[2 * i + 1]);
        }
        sink.Frames(samples_.data(), frames);
    }
    // Less than one frame is left here, and nothing at all if partial_ is still unfinished.
    partial_.insert(partial_.end(), at + frames * frameBytes_, bytes + count);
}

}  // namespace tool
