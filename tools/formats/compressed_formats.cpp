#include "formats/compressed_formats.h"

#include <cstring>

namespace tool {
namespace {

// An MPEG audio frame header at `header`: answers the frame's length, 0 when it is none.
uint32_t MpegFrameLength(const uint8_t* header, bool& layer3) {
    if (header[0] != 0xFF || (header[1] & 0xE0) != 0xE0) return 0;
    int version = (header[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    int layer = (header[1] >> 1) & 3;    // 1: layer III
    int bitrateIndex = header[2] >> 4;
    int rateIndex = (header[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
        return 0;
    }
    static const int kBitratesV1[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                      112, 128, 160, 192, 224, 256, 320};
    static const int kBitratesV2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int kRates[] = {44100, 48000, 32000};
    int rate = kRates[rateIndex] >> (version == 3 ? 0 : (version == 2 ? 1 : 2));
    int bitrate = (version == 3 ? kBitratesV1 : kBitratesV2)[bitrateIndex] * 1000;
    int padding = (header[2] >> 1) & 1;
    layer3 = true;
    return static_cast<uint32_t>((version == 3 ? 144 : 72) * bitrate / rate + padding);
}

// An AAC ADTS header: answers the frame's length, 0 when it is none.
uint32_t AdtsFrameLength(const uint8_t* header) {
    if (header[0] != 0xFF || (header[1] & 0xF6) != 0xF0) return 0;
    uint32_t length = (uint32_t(header[3] & 3) << 11) | uint32_t(header[4]) << 3 | header[5] >> 5;
    return length >= 7 ? length : 0;
}

// Two frames in a row, the second where the first says it ends: one sync word could be any
// sample, two that agree are a stream.
std::string FrameStream(ByteSource& bytes, uint64_t at) {
    uint8_t first[6];
    uint8_t second[6];
    if (!bytes.ReadAt(at, first, sizeof first)) return "";
    bool layer3 = false;
    if (uint32_t length = MpegFrameLength(first, layer3); length != 0) {
        if (bytes.ReadAt(at + length, second, sizeof second) && MpegFrameLength(second, layer3)) {
            return "MP3";
        }
    }
    if (uint32_t length = AdtsFrameLength(first); length != 0) {
        if (bytes.ReadAt(at + length, second, sizeof second) && AdtsFrameLength(second) != 0) {
            return "AAC";
        }
    }
    return "";
}

}  // namespace

std::string CompressedFormat(ByteSource& bytes) {
    uint8_t head[12] = {};
    if (!bytes.ReadAt(0, head, sizeof head)) return "";
    if (std::memcmp(head, "fLaC", 4) == 0) return "FLAC";
    if (std::memcmp(head, "OggS", 4) == 0) return "Ogg";
    if (std::memcmp(head + 4, "ftyp", 4) == 0) return "MP4/M4A (AAC)";
    if (std::memcmp(head, "ADIF", 4) == 0) return "AAC";
    if (std::memcmp(head, "ID3", 3) == 0 && head[3] < 0xFF && head[4] < 0xFF) {
        // An ID3v2 tag, then the audio: its size is stored seven bits to the byte.
        uint32_t size = uint32_t(head[6] & 0x7F) << 21 | uint32_t(head[7] & 0x7F) << 14 |
                        uint32_t(head[8] & 0x7F) << 7 | (head[9] & 0x7F);
        std::string after = FrameStream(bytes, 10 + size);
        return after.empty() ? "" : after;
    }
    return FrameStream(bytes, 0);
}

std::string CompressedWavTag(uint16_t tag) {
    switch (tag) {
        case 0x0002:
            return "Microsoft ADPCM";
        case 0x0011:
            return "IMA ADPCM";
        case 0x0031:
            return "GSM 6.10";
        case 0x0050:
            return "MPEG audio";
        case 0x0055:
            return "MP3";
    }
    return "";
}

}  // namespace tool
