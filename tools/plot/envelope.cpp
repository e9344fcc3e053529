#include "plot/envelope.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tool {
namespace {

// Widens each channel's span by `frames` frames; `Stride` is the channel count when it is known
// at compile time, 0 when `channels` says it.
template <size_t Stride>
void MinMax(const int16_t* interleaved, size_t frames, size_t channels, Envelope::Span* spans,
            double* squares) {
    const size_t stride = Stride != 0 ? Stride : channels;
    for (size_t c = 0; c < stride; ++c) {
        int16_t low = spans[c].low;
        int16_t high = spans[c].high;
        // Whole squares of 16-bit samples sum exactly in 64 bits for any column.
        int64_t sum = 0;
        for (size_t i = 0; i < frames; ++i) {
            int16_t sample = interleaved[i * stride + c];
            low = sample < low ? sample : low;
            high = sample > high ? sample : high;
            sum += int32_t(sample) * sample;
        }
        spans[c] = {low, high};
        squares[c] += static_cast<double>(sum);
    }
}

}  // namespace

Envelope::Envelope(uint16_t channels, size_t mostColumns)
    : channels_(channels == 0 ? 1 : channels),
      mostColumns_(mostColumns < 2 ? 2 : mostColumns & ~size_t(1)),
      spans_(mostColumns_ * channels_),
      squares_(mostColumns_ * channels_) {}

double Envelope::Rms(size_t column, uint16_t channel) const {
    uint64_t frames = column + 1 == columns_ ? inColumn_ : framesPerColumn_;
    return frames == 0 ? 0 : std::sqrt(squares_[column * channels_ + channel] / frames);
}

void Envelope::AddFrames(const int16_t* interleaved, size_t frames) {
    while (frames > 0) {
        if (columns_ == 0 || inColumn_ == framesPerColumn_) {
            if (columns_ == mostColumns_) Merge();
            ++columns_;
            inColumn_ = 0;
            for (uint16_t c = 0; c < channels_; ++c) {
                spans_[(columns_ - 1) * channels_ + c] = {INT16_MAX, INT16_MIN};
                squares_[(columns_ - 1) * channels_ + c] = 0;
            }
        }
        // The frames that fall into this column, one channel at a time in a plain loop; mono
        // and stereo, nearly every stream, with the stride known so the loop is vectorised.
        size_t take = static_cast<size_t>(std::min<uint64_t>(frames, framesPerColumn_ - inColumn_));
        Span* column = &spans_[(columns_ - 1) * channels_];
        double* squares = &squares_[(columns_ - 1) * channels_];
        if (channels_ == 1) {
            MinMax<1>(interleaved, take, 1, column, squares);
        } else if (channels_ == 2) {
            MinMax<2>(interleaved, take, 2, column, squares);
        } else {
            MinMax<0>(interleaved, take, channels_, column, squares);
        }
        interleaved += take * channels_;
        frames -= take;
        inColumn_ += take;
        frames_ += take;
    }
}

// Every column is full when this runs: pairs become one column of twice the frames.
void Envelope::Merge() {
    for (size_t to = 0; to < columns_ / 2; ++to) {
        for (uint16_t c = 0; c < channels_; ++c) {
            Span first = spans_[(2 * to) * channels_ + c];
            Span second = spans_[(2 * to + 1) * channels_ + c];
            spans_[to * channels_ + c] = {std::min(first.low, second.low),
                                          std::max(first.high, second.high)};
            squares_[to * channels_ + c] =
                squares_[(2 * to) * channels_ + c] + squares_[(2 * to + 1) * channels_ + c];
        }
    }
    columns_ /= 2;
    framesPerColumn_ *= 2;
}

}  // namespace tool
