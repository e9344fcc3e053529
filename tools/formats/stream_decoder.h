// The module's stream as frames: big-endian 16-bit samples, as the buffers carry them, decoded
// and handed on as whole frames. A frame cut by the end of one buffer is completed by the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/frame_sink.h"

namespace tool {

class StreamDecoder {
  public:
    explicit StreamDecoder(uint16_t channels);

    // The next `count` bytes of the stream, their whole frames handed to `sink`.
    void Bytes(const uint8_t* stream, size_t count, FrameSink& sink);
    // `count` bytes of silence, where a buffer came back short.
    void Silence(size_t count, FrameSink& sink);

  private:
    void Decode(const uint8_t* bytes, size_t count, FrameSink& sink);

    size_t frameBytes_;
    std::vector<uint8_t> partial_;  // the bytes of a frame split across two buffers
    std::vector<int16_t> samples_;
};

}  // namespace tool
