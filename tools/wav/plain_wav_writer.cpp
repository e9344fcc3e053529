#include "wav/plain_wav_writer.h"

#include <vector>

#include "riff_header.h"

namespace tool {

uint64_t PlainDataBytes(const WavLayout& layout) {
    return layout.Frames() * layout.channels * 2;
}

bool WritePlainWav(ByteSource& input, const WavLayout& layout, Pcm16Converter& converter,
                   ReplacingFile& output) {
    uint8_t header[riff::kPlainWavHeaderSize];
    riff::PlainWavHeader(header, layout.channels, layout.sampleRate,
                         static_cast<uint32_t>(PlainDataBytes(layout)));
    output.Write(header, sizeof header);

    const size_t frameBytes = layout.FrameBytes();
    const size_t framesPerBlock = 64 * 1024 / frameBytes + 1;
    std::vector<uint8_t> block(framesPerBlock * frameBytes);
    std::vector<int16_t> samples(framesPerBlock * layout.channels);
    std::vector<uint8_t> bytes(samples.size() * 2);
    if (!input.Seek(layout.dataOffset)) return false;
    for (uint64_t left = layout.Frames(); left > 0;) {
        size_t frames = left < framesPerBlock ? static_cast<size_t>(left) : framesPerBlock;
        // A file cut short while it is read leaves the header's sizes wrong: no file then.
        if (input.Read(block.data(), frames * frameBytes) != frames * frameBytes) return false;
        size_t count = frames * layout.channels;
        converter.Convert(block.data(), count, samples.data());
        for (size_t i = 0; i < count; ++i) {
            riff::PutLe16(&bytes[2 * i], static_cast<uint16_t>(samples[i]));
        }
        if (!output.Write(bytes.data(), count * 2)) return true;  // Commit reports it
        left -= frames;
    }
    return true;
}

}  // namespace tool
