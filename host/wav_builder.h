// Builds WAV files with any header field chosen, including wrong ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

struct Chunk {
    std::string id;                // four characters
    std::optional<uint32_t> size;  // declared size; the body's length when unset
    Bytes body;
};

struct WavFields {
    std::string riff = "RIFF";
    std::string wave = "WAVE";
    std::string fmtId = "fmt ";
    uint32_t fmtSize = 16;  // the bytes beyond 16 are fmtExtension, then zeros
    Bytes fmtExtension;
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t sampleRate = 48000;
    uint16_t bitsPerSample = 16;
    std::vector<Chunk> chunksBeforeData;
    std::string dataId = "data";
    std::optional<uint32_t> dataSize;  // the samples' length when unset
    Bytes samples;
    Bytes trailer;  // bytes after the data chunk
};

Bytes BuildWav(const WavFields& fields);

// The 24 bytes an extensible fmt chunk has beyond 16: its size word, valid bits, channel mask
// and the sub-format GUID for `subFormat` (1 PCM, 3 float).
Bytes ExtensibleExtension(uint16_t validBits, uint32_t channelMask, uint16_t subFormat);
// A whole chunk with its header and, after an odd body, the pad byte RIFF puts there.
Bytes ChunkBytes(const std::string& id, const Bytes& body);
// 16-bit little-endian samples of a sine that fits a whole number of periods into `frames`,
// the same on every channel, so a loop of it is seamless.
Bytes Sine16(size_t frames, uint16_t channels, double amplitude, size_t periods = 4);

// Bytes 0, 1, 2, ... wrapping at 251, so a shifted or repeated stretch is easy to spot.
Bytes Ramp(size_t length, uint8_t start = 0);
// Bytes before the first sample for a fields with no chunks before the data.
uint32_t HeaderSize(const WavFields& fields);

}  // namespace fixtures
