/*
 * Builds WAV files, and pieces of them, as bytes in memory. BuildWav writes the RIFF header, fmt
 * chunk, extra chunks, data chunk and trailer in that order, and keeps declared sizes as given
 * even where they disagree with the bytes, so broken files can be made as well.
 * ExtensibleExtension produces bytes for its fmtExtension field, while Sine16 and Ramp produce
 * sample data.
 */
#include "wav_builder.h"

#include <cmath>

namespace fixtures {
namespace {

void Put16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(Bytes& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutId(Bytes& out, const std::string& id) {
    // Short ids are filled with spaces and long ones cut, so four bytes are written for any text.
    for (size_t i = 0; i < 4; ++i) out.push_back(i < id.size() ? static_cast<uint8_t>(id[i]) : ' ');
}

}  // namespace

Bytes BuildWav(const WavFields& fields) {
    Bytes out;
    PutId(out, fields.riff);
    Put32(out, 0);  // patched below
    PutId(out, fields.wave);
    PutId(out, fields.fmtId);
    Put32(out, fields.fmtSize);
    Put16(out, fields.formatTag);
    Put16(out, fields.channels);
    Put32(out, fields.sampleRate);
    Put32(out, fields.sampleRate * fields.channels * fields.bitsPerSample / 8);
    Put16(out, static_cast<uint16_t>(fields.channels * fields.bitsPerSample / 8));
    Put16(out, fields.bitsPerSample);
    // Writes at most 48 bytes beyond the fixed 16, whatever size is declared: fmtSize 40 adds 24,
    // while a fmtSize of a million adds 48 and keeps the million in the header. Below 16 nothing
    // is added, but the fixed 16 bytes are there all the same.
    for (uint32_t i = 16; i < fields.fmtSize && i < 64; ++i) {
        size_t at = i - 16;
        out.push_back(at < fields.fmtExtension.size() ? fields.fmtExtension[at] : 0);
    }
    for (const Chunk& chunk : fields.chunksBeforeData) {
        PutId(out, chunk.id);
        Put32(out, chunk.size.value_or(static_cast<uint32_t>(chunk.body.size())));
        out.insert(out.end(), chunk.body.begin(), chunk.body.end());
    }
    PutId(out, fields.dataId);
    Put32(out, fields.dataSize.value_or(static_cast<uint32_t>(fields.samples.size())));
    out.insert(out.end(), fields.samples.begin(), fields.samples.end());
    out.insert(out.end(), fields.trailer.begin(), fields.trailer.end());
    // Taken from the real length, not the declared sizes: a 44-byte header and 100 sample bytes
    // give 136.
    uint32_t riffSize = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
    return out;
}

Bytes ExtensibleExtension(uint16_t validBits, uint32_t channelMask, uint16_t subFormat) {
    Bytes out;
    // Counts the bytes after this word: 2 + 4 + 16 = 22.
    Put16(out, 22);
    Put16(out, validBits);
    Put32(out, channelMask);
    Put16(out, subFormat);
    for (uint8_t byte :
         {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) {
        out.push_back(byte);
    }
    return out;
}

Bytes ChunkBytes(const std::string& id, const Bytes& body) {
    Bytes out;
    PutId(out, id);
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    // The pad byte is not part of the declared size: a 3-byte body declares 3 and takes 12 bytes
    // in all.
    if (body.size() % 2 != 0) out.push_back(0);
    return out;
}

Bytes Sine16(size_t frames, uint16_t channels, double amplitude, size_t periods) {
    Bytes out;
    const double pi = 3.14159265358979323846;
    for (size_t frame = 0; frame < frames; ++frame) {
        // Dividing by `frames`, not frames - 1, puts the repeat of frame 0 just past the end,
        // where a loop starts again.
        double value = amplitude * std::sin(2 * pi * periods * frame / frames);
        // The amplitude must stay within -1 to 1 for the product to fit 16 bits.
        auto sample = static_cast<uint16_t>(static_cast<int16_t>(std::lround(value * 32767)));
        for (uint16_t channel = 0; channel < channels; ++channel) Put16(out, sample);
    }
    return out;
}

Bytes Ramp(size_t length, uint8_t start) {
    Bytes bytes(length);
    // 251 is prime, so the pattern does not line up with power-of-two buffer sizes. From start 3
    // the first 0 comes at index 248.
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>((start + i) % 251);
    return bytes;
}

uint32_t HeaderSize(const WavFields& fields) {
    // A fmtSize of 16 gives 12 + 8 + 16 + 8 = 44. It matches what BuildWav writes for a fmtSize
    // from 16 to 64.
    return 12 + 8 + fields.fmtSize + 8;
}

}  // namespace fixtures
