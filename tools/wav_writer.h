// Writes the big-endian stream the module handed back as a little-endian 16-bit PCM WAV file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tool {

// The header of a plain 16-bit PCM WAV file, as the module takes it: RIFF/WAVE, a 16-byte fmt
// chunk with tag 1, and the data chunk right after it.
constexpr size_t kPlainWavHeaderSize = 44;
void PlainWavHeader(uint8_t (&header)[kPlainWavHeaderSize], uint16_t channels, uint32_t sampleRate,
                    uint32_t dataBytes);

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
};

}  // namespace tool
