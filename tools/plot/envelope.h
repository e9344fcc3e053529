// The waveform of a stream of any length as at most a given number of columns, each holding the
// smallest and largest sample of every channel within its span of frames, and the sum of their
// squares, for the RMS band audio editors draw inside the envelope. Built while the
// stream flows: when the columns run out, neighbours merge and each column spans twice the
// frames, so memory stays O(columns) however long the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tool {

class Envelope {
  public:
    Envelope(uint16_t channels, size_t mostColumns);

    void AddFrames(const int16_t* interleaved, size_t frames);

    struct Span {
        int16_t low;
        int16_t high;
    };
    uint16_t Channels() const { return channels_; }
    uint64_t Frames() const { return frames_; }
    uint64_t FramesPerColumn() const { return framesPerColumn_; }
    // Columns so far, the last one possibly partly filled.
    size_t Columns() const { return columns_; }
    Span At(size_t column, uint16_t channel) const { return spans_[column * channels_ + channel]; }
    // The RMS of the column's samples, in full scale (32768) units.
    double Rms(size_t column, uint16_t channel) const;

  private:
    void Merge();

    uint16_t channels_;
    size_t mostColumns_;
    uint64_t framesPerColumn_ = 1;
    uint64_t frames_ = 0;
    size_t columns_ = 0;
    uint64_t inColumn_ = 0;  // frames in the last column
    std::vector<Span> spans_;
    std::vector<double> squares_;  // per column and channel
};

}  // namespace tool
