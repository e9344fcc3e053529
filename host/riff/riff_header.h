// The little-endian words of RIFF files and the one header both the tool and the test fixtures
// write: a plain 16-bit PCM WAV header as the module takes it. The host side's own, kept apart
// from the module's reading of the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace riff {

inline uint16_t Le16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}
inline uint32_t Le24(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16;
}
inline uint32_t Le32(const uint8_t* bytes) {
    return Le24(bytes) | uint32_t(bytes[3]) << 24;
}
inline void PutLe16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
inline void PutLe32(uint8_t* at, uint32_t value) {
    PutLe16(at, value);
    PutLe16(at + 2, value >> 16);
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// An extensible header's sub-format GUID is the format tag in two bytes, two zero bytes, then
// these twelve.
constexpr size_t kGuidTailSize = 12;
extern const uint8_t kGuidTail[kGuidTailSize];

// RIFF/WAVE, a 16-byte fmt chunk with tag 1, and the data chunk right after it.
constexpr size_t kPlainWavHeaderSize = 44;
void PlainWavHeader(uint8_t (&header)[kPlainWavHeaderSize], uint16_t channels, uint32_t sampleRate,
                    uint32_t dataBytes);
// Where the plain header keeps the two sizes a writer fills in last.
constexpr size_t kRiffSizeOffset = 4;
constexpr size_t kDataSizeOffset = 40;

}  // namespace riff
