// Where audio goes as it is made or read: blocks of interleaved 16-bit frames, the samples as
// the bus plays them, then an end. The plot, the level meter and the WAV writers take audio this
// way, so a stream is decoded once and handed to any of them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tool {

class FrameSink {
  public:
    // `frames` whole frames, every channel of a frame beside the next.
    virtual void Frames(const int16_t* interleaved, size_t frames) = 0;
    // No more frames follow.
    virtual void End() {}

  protected:
    ~FrameSink() = default;
};

}  // namespace tool
