// Writes a stream's frames as a little-endian 16-bit PCM WAV file whose length is learnt as it
// is written: the header's sizes are set when it is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "util/frame_sink.h"

namespace tool {

class WavWriter : public FrameSink {
  public:
    ~WavWriter();
    bool Create(const std::string& path, uint16_t channels, uint32_t sampleRate);
    bool Open() const { return file_ != nullptr; }
    void Frames(const int16_t* interleaved, size_t frames) override;
    // Writes the sizes into the header; false when anything failed to be written.
    bool Close();

  private:
    std::FILE* file_ = nullptr;
    uint16_t channels_ = 0;
    uint64_t dataBytes_ = 0;
    bool failed_ = false;
};

}  // namespace tool
