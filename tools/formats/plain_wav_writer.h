// Writes frames as a plain 16-bit PCM WAV file, as `fix` writes it: the header the module takes,
// sized for the frames to come, then every frame as it arrives.
#pragma once

#include <cstdint>

#include "formats/replacing_file.h"
#include "util/frame_sink.h"

namespace tool {

// The data chunk's size for `frames` frames of `channels`.
inline uint64_t PlainDataBytes(uint64_t frames, uint32_t channels) {
    return frames * channels * 2;
}
// Whether `dataBytes` of samples fit a plain WAV file, whose sizes end at 4 GiB.
bool FitsPlainWav(uint64_t dataBytes);

class PlainWavWriter : public FrameSink {
  public:
    // Writes the header for `frames` frames; the data chunk must fit its 32-bit size. A failed
    // write is left for the file's Commit to report.
    PlainWavWriter(ReplacingFile& output, uint16_t channels, uint32_t rate, uint64_t frames);
    void Frames(const int16_t* interleaved, size_t frames) override;

  private:
    ReplacingFile& output_;
    uint16_t channels_;
};

}  // namespace tool
