/*
 * Writes the 44-byte header of a plain 16-bit PCM WAV at fixed offsets, little-endian whatever the
 * machine's own byte order.
 */
#include "riff_header.h"

#include <cstring>

namespace riff {

const uint8_t kGuidTail[kGuidTailSize] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                          0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

void PlainWavHeader(uint8_t (&header)[kPlainWavHeaderSize], uint16_t channels, uint32_t sampleRate,
                    uint32_t dataBytes) {
    std::memset(header, 0, sizeof header);
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out the 8 bytes of its own id and size: 44 - 8 = 36, plus the data.
    PutLe32(header + kRiffSizeOffset, dataBytes + 36);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLe32(header + 16, 16);
    PutLe16(header + 20, kFormatPcm);
    PutLe16(header + 22, channels);
    PutLe32(header + 24, sampleRate);
    // Bytes per second: 48000 Hz stereo gives 48000 * 2 * 2 = 192000.
    PutLe32(header + 28, sampleRate * channels * 2);
    PutLe16(header + 32, static_cast<uint32_t>(channels * 2));
    PutLe16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    PutLe32(header + kDataSizeOffset, dataBytes);
}

}  // namespace riff
