#include "formats/plain_wav_writer.h"

#include "riff_header.h"

namespace tool {

PlainWavWriter::PlainWavWriter(ReplacingFile& output, uint16_t channels, uint32_t rate,
                               uint64_t frames)
    : output_(output), channels_(channels) {
    uint8_t header[riff::kPlainWavHeaderSize];
    riff::PlainWavHeader(header, channels, rate,
                         static_cast<uint32_t>(PlainDataBytes(frames, channels)));
    output_.Write(header, sizeof header);
}

bool FitsPlainWav(uint64_t dataBytes) {
    return dataBytes <= 0xFFFFFFFFull - riff::kPlainWavHeaderSize;
}

void PlainWavWriter::Frames(const int16_t* interleaved, size_t frames) {
    // Both targets are little-endian, as the file is: the samples are written as they lie.
    output_.Write(interleaved, frames * channels_ * sizeof(int16_t));
}

}  // namespace tool
