/*
 * Keeps a low/high outline of interleaved 16-bit audio within a fixed number of columns. AddFrames
 * fills the newest column until it holds framesPerColumn_ frames, then opens the next. Once all
 * columns are taken, Merge folds neighbours together and filling goes on in the freed half, so
 * longer audio gives a coarser outline, not a larger one.
 */
#include "envelope.h"

#include <algorithm>
#include <cstdint>

namespace tool {

// The limit is made even and at least 2 so that Merge can pair every column: 7 becomes 6, and 0 or
// 1 becomes 2.
Envelope::Envelope(uint16_t channels, size_t mostColumns)
    : channels_(channels == 0 ? 1 : channels),
      mostColumns_(mostColumns < 2 ? 2 : mostColumns & ~size_t(1)),
      spans_(mostColumns_ * channels_) {}

void Envelope::AddFrames(const int16_t* interleaved, size_t frames) {
    while (frames > 0) {
        if (columns_ == 0 || inColumn_ == framesPerColumn_) {
            if (columns_ == mostColumns_) Merge();
            ++columns_;
            inColumn_ = 0;
            // The extremes start inside out, so the first sample sets both.
            for (uint16_t c = 0; c < channels_; ++c) {
                spans_[(columns_ - 1) * channels_ + c] = {INT16_MAX, INT16_MIN};
            }
        }
        // The frames that fall into this column, one channel at a time in a plain loop.
        size_t take = static_cast<size_t>(std::min<uint64_t>(frames, framesPerColumn_ - inColumn_));
        for (uint16_t c = 0; c < channels_; ++c) {
            Span& span = spans_[(columns_ - 1) * channels_ + c];
            int16_t low = span.low;
            int16_t high = span.high;
            for (size_t i = 0; i < take; ++i) {
                int16_t sample = interleaved[i * channels_ + c];
                low = sample < low ? sample : low;
                high = sample > high ? sample : high;
            }
            span = {low, high};
        }
        interleaved += take * channels_;
        frames -= take;
        inColumn_ += take;
        frames_ += take;
    }
}

// Every column is full when this runs: pairs become one column of twice the frames.
void Envelope::Merge() {
    // Folding works in place because column `to` is written only after its pair is read, and later
    // pairs lie further on.
    for (size_t to = 0; to < columns_ / 2; ++to) {
        for (uint16_t c = 0; c < channels_; ++c) {
            Span first = spans_[(2 * to) * channels_ + c];
            Span second = spans_[(2 * to + 1) * channels_ + c];
            spans_[to * channels_ + c] = {std::min(first.low, second.low),
                                          std::max(first.high, second.high)};
        }
    }
    columns_ /= 2;
    framesPerColumn_ *= 2;
}

}  // namespace tool
