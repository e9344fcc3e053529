// The loop seam up close: the last and the first few milliseconds of a file as the module hands
// them back across the restart when the file repeats. The module plays a file to its physical
// end, so trailing bytes and an odd length are here as they are heard: the stream is cut into
// frames where the bus cuts it, whatever the file's own framing.
#pragma once

#include <cstdint>
#include <vector>

#include "module/playback.h"

namespace tool {

struct LoopSeam {
    uint16_t channels = 0;
    uint32_t rate = 0;
    std::vector<int16_t> frames;  // interleaved, across the restart
    double restart = 0;           // where the file starts again, in frames into `frames`
    // Per channel, the largest step between neighbouring frames near the restart, of full scale.
    std::vector<double> steps;
};

// Watches a repeating playback and keeps the stream's bytes around the first restart.
class SeamCapture final : public PlaybackWatcher {
  public:
    // The file starts again at stream byte `restart`; `framesEachSide` frames are kept before
    // and after it.
    SeamCapture(uint64_t restart, uint16_t channels, uint32_t rate, uint32_t framesEachSide);

    void Call(const host::CallRecord&, const std::string&, uint64_t) override {}
    void Buffer(const uint8_t* data, uint32_t count, uint32_t length, uint64_t streamBytes,
                bool played) override;

    // The stream bytes that must have played for the seam to be whole.
    uint64_t EndByte() const { return start_ + bytes_.size(); }
    // The seam as the bytes kept show it.
    LoopSeam Seam() const;

  private:
    uint64_t restart_;
    uint16_t channels_;
    uint32_t rate_;
    uint64_t start_;              // stream byte of bytes_[0], on a frame boundary
    std::vector<uint8_t> bytes_;  // the stream around the restart
    uint64_t kept_ = 0;           // bytes of it that played
};

}  // namespace tool
