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

Bytes BuildWav(const WavSpec& spec) {
    Bytes out;
    PutId(out, spec.riff);
    Put32(out, 0);  // patched below
    PutId(out, spec.wave);
    PutId(out, spec.fmtId);
    Put32(out, spec.fmtSize);
    Put16(out, spec.formatTag);
    Put16(out, spec.channels);
    Put32(out, spec.sampleRate);
    Put32(out, spec.sampleRate * spec.channels * spec.bitsPerSample / 8);
    Put16(out, static_cast<uint16_t>(spec.channels * spec.bitsPerSample / 8));
    Put16(out, spec.bitsPerSample);
    for (uint32_t i = 16; i < spec.fmtSize && i < 64; ++i) out.push_back(0);
    for (const Chunk& chunk : spec.chunksBeforeData) {
        PutId(out, chunk.id);
        Put32(out, chunk.size.value_or(static_cast<uint32_t>(chunk.body.size())));
        out.insert(out.end(), chunk.body.begin(), chunk.body.end());
    }
    PutId(out, spec.dataId);
    Put32(out, spec.dataSize.value_or(static_cast<uint32_t>(spec.samples.size())));
    out.insert(out.end(), spec.samples.begin(), spec.samples.end());
    out.insert(out.end(), spec.trailer.begin(), spec.trailer.end());
    uint32_t riffSize = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
    return out;
}

Bytes Ramp(size_t length, uint8_t start) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>((start + i) % 251);
    return bytes;
}

uint32_t HeaderSize(const WavSpec& spec) {
    return 12 + 8 + spec.fmtSize + 8;
}

}  // namespace fixtures
