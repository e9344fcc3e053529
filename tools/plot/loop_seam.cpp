#include "plot/loop_seam.h"

#include <algorithm>
#include <cmath>

namespace tool {

SeamCapture::SeamCapture(uint64_t restart, uint16_t channels, uint32_t rate,
                         uint32_t framesEachSide)
    : restart_(restart), channels_(channels == 0 ? 1 : channels), rate_(rate) {
    const uint64_t frameBytes = 2u * channels_;
    const uint64_t before = framesEachSide * frameBytes;
    start_ = (restart > before ? restart - before : 0) / frameBytes * frameBytes;
    const uint64_t end = (restart + before + frameBytes - 1) / frameBytes * frameBytes;
    bytes_.assign(static_cast<size_t>(end - start_), 0);
}

void SeamCapture::Buffer(const uint8_t* data, uint32_t count, uint32_t length, uint64_t streamBytes,
                         bool played) {
    if (!played) return;
    // What the bus plays: the bytes handed back, then silence to the buffer's end.
    const uint64_t from = std::max(streamBytes, start_);
    const uint64_t to = std::min(streamBytes + length, EndByte());
    for (uint64_t at = from; at < to; ++at) {
        uint64_t inBuffer = at - streamBytes;
        bytes_[static_cast<size_t>(at - start_)] = inBuffer < count ? data[inBuffer] : 0;
    }
    if (to > from) kept_ += to - from;
}

LoopSeam SeamCapture::Seam() const {
    LoopSeam seam;
    seam.channels = channels_;
    seam.rate = rate_;
    const size_t frameBytes = 2u * channels_;
    const size_t frames =
        static_cast<size_t>(std::min<uint64_t>(kept_, bytes_.size())) / frameBytes;
    for (size_t i = 0; i < frames * channels_; ++i) {
        seam.frames.push_back(static_cast<int16_t>(bytes_[2 * i] << 8 | bytes_[2 * i + 1]));
    }
    seam.restart = static_cast<double>(restart_ - start_) / static_cast<double>(frameBytes);
    // The largest step between neighbouring frames within a few frames of the restart: trailing
    // bytes and a cut frame play just before it, and the click is wherever they end.
    const long near = static_cast<long>(std::floor(seam.restart));
    for (uint16_t c = 0; c < channels_; ++c) {
        double step = 0;
        for (long f = near - 3; f <= near + 3; ++f) {
            if (f < 1 || static_cast<size_t>(f) >= frames) continue;
            size_t at = static_cast<size_t>(f);
            step = std::max(step, std::fabs(seam.frames[at * channels_ + c] -
                                            seam.frames[(at - 1) * channels_ + c]) /
                                      32768.0);
        }
        seam.steps.push_back(step);
    }
    return seam;
}

}  // namespace tool
