#include "wav_builder.h"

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
    for (uint32_t i = 16; i < fields.fmtSize && i < 64; ++i) out.push_back(0);
    for (const Chunk& chunk : fields.chunksBeforeData) {
        PutId(out, chunk.id);
        Put32(out, chunk.size.value_or(static_cast<uint32_t>(chunk.body.size())));
        out.insert(out.end(), chunk.body.begin(), chunk.body.end());
    }
    PutId(out, fields.dataId);
    Put32(out, fields.dataSize.value_or(static_cast<uint32_t>(fields.samples.size())));
    out.insert(out.end(), fields.samples.begin(), fields.samples.end());
    out.insert(out.end(), fields.trailer.begin(), fields.trailer.end());
    uint32_t riffSize = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
    return out;
}

Bytes Ramp(size_t length, uint8_t start) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>((start + i) % 251);
    return bytes;
}

uint32_t HeaderSize(const WavFields& fields) {
    return 12 + 8 + fields.fmtSize + 8;
}

}  // namespace fixtures
