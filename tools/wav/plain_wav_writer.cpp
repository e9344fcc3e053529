#include "wav/plain_wav_writer.h"

#include <vector>

#include "riff_header.h"

namespace tool {

uint64_t PlainDataBytes(const SampleConverter& converter) {
    return converter.OutputFrames() * converter.OutputChannels() * 2;
}

bool WritePlainWav(ByteSource& input, SampleConverter& converter, ReplacingFile& output) {
    uint8_t header[riff::kPlainWavHeaderSize];
    riff::PlainWavHeader(header, static_cast<uint16_t>(converter.OutputChannels()),
                         converter.OutputRate(), static_cast<uint32_t>(PlainDataBytes(converter)));
    output.Write(header, sizeof header);
    const size_t channels = converter.OutputChannels();
    // Both targets are little-endian, as the file is: the samples are written as they lie.
    // A file cut short while it is read leaves the header's sizes wrong: no file then.
    return converter.Run(input, [&](const int16_t* frames, size_t count) {
        output.Write(frames, count * channels * sizeof(int16_t));
    });
}

}  // namespace tool
