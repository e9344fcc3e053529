// Writes a stream's frames as a little-endian 16-bit PCM WAV file whose length is learnt as it
// is written, whole or not at all (formats/replacing_file.h): the header's sizes are set when it
// is closed. A WAV file's sizes end at 4 GiB: the writer stops there, with its header true, and
// says so, rather than write a size that has wrapped.
#pragma once

#include <cstdint>
#include <string>

#include "formats/replacing_file.h"
#include "util/frame_sink.h"

namespace tool {

class WavWriter : public FrameSink {
  public:
    // The most data bytes a plain WAV file's 32-bit sizes can say.
    static constexpr uint64_t kMostDataBytes = 0xFFFFFFFFull - 36;

    // `mostDataBytes` below kMostDataBytes tries the limit on a small stream.
    explicit WavWriter(uint64_t mostDataBytes = kMostDataBytes) : most_(mostDataBytes) {}

    bool Create(const std::string& path, uint16_t channels, uint32_t sampleRate);
    bool Open() const { return open_; }
    void Frames(const int16_t* interleaved, size_t frames) override;
    // Writes the sizes into the header and puts the file in place; false when anything failed
    // to be written. A stream cut at the limit is written all the same, with LimitReached().
    bool Close();
    bool LimitReached() const { return limited_; }
    const std::string& Error() const { return file_.Error(); }

  private:
    ReplacingFile file_;
    uint64_t most_;
    bool open_ = false;
    uint16_t channels_ = 0;
    uint64_t dataBytes_ = 0;
    bool limited_ = false;
};

}  // namespace tool
