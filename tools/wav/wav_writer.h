// Writes the big-endian stream the module handed back as a little-endian 16-bit PCM WAV file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tool {

class WavWriter {
  public:
    ~WavWriter();
    bool Create(const std::string& path, uint16_t channels, uint32_t sampleRate);
    bool Open() const { return file_ != nullptr; }
    void Append(const uint8_t* stream, uint32_t count);
    // Writes the sizes into the header; false when anything failed to be written.
    bool Close();

  private:
    std::FILE* file_ = nullptr;
    uint64_t dataBytes_ = 0;
    bool failed_ = false;
    bool oddByte_ = false;  // a sample split across two hand-backs
    uint8_t heldByte_ = 0;
    std::vector<uint8_t> swapped_;
};

}  // namespace tool
