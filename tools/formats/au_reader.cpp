// Sun/NeXT AU: a big-endian header of six words, an optional note, then the samples to the end.
#include <cstring>

#include "formats/audio_file.h"
#include "formats/big_endian.h"
#include "util/text_format.h"

namespace tool {
namespace {

// Codes 23 to 26 also end as kUnsupported here; AuCompressed gives ReadAu a name for them.
SampleEncoding AuEncoding(uint32_t code) {
    switch (code) {
        case 1:
            return SampleEncoding::kMuLaw;
        case 2:
            return SampleEncoding::kSigned8;
        case 3:
            return SampleEncoding::kSigned16;
        case 4:
            return SampleEncoding::kSigned24;
        case 5:
            return SampleEncoding::kSigned32;
        case 6:
            return SampleEncoding::kFloat32;
        case 7:
            return SampleEncoding::kFloat64;
        case 27:
            return SampleEncoding::kALaw;
    }
    return SampleEncoding::kUnsupported;
}

// The AU encodings that are compressed, by name.
const char* AuCompressed(uint32_t code) {
    switch (code) {
        case 23:
            return "G.721 ADPCM";
        case 24:
            return "G.722 ADPCM";
        case 25:
        case 26:
            return "G.723 ADPCM";
    }
    return nullptr;
}

}  // namespace

// Only the four magic bytes decide whether this is an AU file. A file that has them but ends
// within the 24-byte header is therefore reported as damaged, not passed on as some other format.
bool ReadAu(ByteSource& bytes, AudioFile& file) {
    uint8_t header[24];
    if (!bytes.ReadAt(0, header, 4) || std::memcmp(header, ".snd", 4) != 0) return false;
    file.container = Container::kAu;
    file.bigEndian = true;
    const uint64_t size = bytes.Size();
    if (!bytes.ReadAt(0, header, sizeof header)) {
        file.damage = "the header is cut short";
        return true;
    }
    uint32_t offset = Be32(header + 4);
    uint32_t declared = Be32(header + 8);
    uint32_t code = Be32(header + 12);
    file.encoding = AuEncoding(code);
    file.sampleRate = Be32(header + 16);
    file.channels = Be32(header + 20);
    file.coding = Printed("encoding %u", code);
    // For a code without a name `compressed` is left alone. Undecodable() looks at it before the
    // encoding, so a named codec gives the clearer message.
    if (const char* compressed = AuCompressed(code)) file.compressed = compressed;
    file.chunks.push_back({"head", 0, offset});
    // An offset equal to the file size passes and simply means no samples. Past this check `size -
    // offset` cannot wrap below zero.
    if (offset < 24 || offset > size) {
        file.damage = Printed("the samples are said to start at byte %u, %s", offset,
                              offset < 24 ? "inside the header" : "beyond the end of the file");
        // This flag makes Undecodable() answer with the damage text itself.
        file.noSamples = true;
        return true;
    }
    file.dataOffset = offset;
    uint64_t held = size - offset;
    // All ones is the legal "size unknown": the samples run to the end of the file.
    if (declared == 0xFFFFFFFFu) {
        file.dataBytes = held;
    } else {
        // A declared size smaller than what is held leaves the rest out and is not damage; only a
        // larger one is. With 1000 declared and 800 held, 800 are used and the shortfall is
        // reported.
        file.dataBytes = declared < held ? declared : held;
        if (declared > held) {
            file.damage = Printed("the header declares %u bytes of samples but the file holds %llu",
                                  declared, static_cast<unsigned long long>(held));
        }
    }
    file.chunks.push_back({"data", offset, static_cast<uint32_t>(file.dataBytes)});
    return true;
}

}  // namespace tool
