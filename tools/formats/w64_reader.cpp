// Wave64 (W64): WAV's fmt chunk and samples in chunks named by GUIDs, whose 64-bit sizes count
// their own 24-byte header, each chunk starting on an 8-byte boundary.
#include <cstring>

#include "formats/audio_file.h"
#include "formats/chunk_damage.h"
#include "formats/compressed_formats.h"
#include "riff_header.h"
#include "util/text_format.h"

namespace tool {
namespace {

constexpr uint8_t kRiffGuid[16] = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                                   0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
// What follows the four letters of the wave form's and of every standard chunk's GUID.
constexpr uint8_t kChunkGuidTail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1,
                                        0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr uint64_t kHeaderBytes = 40;  // the riff GUID, the file's size, the wave GUID
constexpr uint64_t kChunkHeaderBytes = 24;

uint64_t Le64(const uint8_t* b) {
    return riff::Le32(b) | static_cast<uint64_t>(riff::Le32(b + 4)) << 32;
}

bool IsGuid(const uint8_t* guid, const char* letters) {
    return std::memcmp(guid, letters, 4) == 0 &&
           std::memcmp(guid + 4, kChunkGuidTail, sizeof kChunkGuidTail) == 0;
}

// WAV's own fmt chunk: false when it is too short to say what the samples are.
bool ReadFormat(ByteSource& bytes, uint64_t body, uint64_t held, AudioFile& file) {
    uint8_t format[40] = {};
    const size_t wanted = held < sizeof format ? static_cast<size_t>(held) : sizeof format;
    if (held < 16 || !bytes.ReadAt(body, format, wanted)) {
        file.damage = "the fmt chunk is cut short or smaller than 16 bytes";
        return false;
    }
    const uint16_t tag = riff::Le16(format);
    file.channels = riff::Le16(format + 2);
    file.sampleRate = riff::Le32(format + 4);
    const uint16_t bits = riff::Le16(format + 14);
    uint16_t sampleTag = tag;
    if (tag == riff::kFormatExtensible) {
        sampleTag = 0;
        if (wanted >= 40 && riff::Le16(format + 16) >= 22) {
            file.channelMask = riff::Le32(format + 20);
            if (std::memcmp(format + 28, riff::kGuidTail, riff::kGuidTailSize) == 0 &&
                riff::Le16(format + 26) == 0) {
                sampleTag = riff::Le16(format + 24);
            }
        }
        file.coding = Printed("extensible, sub-format %u", sampleTag);
    } else {
        file.coding = Printed("tag %u", tag);
    }
    file.encoding = WavTagEncoding(sampleTag, bits);
    file.compressed = CompressedWavTag(sampleTag);
    if (!file.compressed.empty()) file.compressed += " in a W64 file";
    return true;
}

}  // namespace

bool ReadW64(ByteSource& bytes, AudioFile& file) {
    uint8_t head[kHeaderBytes];
    if (!bytes.ReadAt(0, head, 16) || std::memcmp(head, kRiffGuid, sizeof kRiffGuid) != 0) {
        return false;
    }
    file.container = Container::kW64;
    const uint64_t size = bytes.Size();
    if (!bytes.ReadAt(0, head, sizeof head) || !IsGuid(head + 24, "wave")) {
        file.damage = "the header is cut short, or names no wave form";
        return true;
    }
    bool format = false;
    bool data = false;
    for (uint64_t position = kHeaderBytes; position + kChunkHeaderBytes <= size;) {
        uint8_t chunk[kChunkHeaderBytes];
        if (!bytes.ReadAt(position, chunk, sizeof chunk)) break;
        const uint64_t declared = Le64(chunk + 16);
        const std::string id(reinterpret_cast<char*>(chunk), 4);
        if (declared < kChunkHeaderBytes) {
            file.damage = "the " + id + " chunk at byte " + std::to_string(position) +
                          " declares " + std::to_string(declared) + " bytes, less than its header";
            break;
        }
        const uint64_t body = position + kChunkHeaderBytes;
        const uint64_t length = declared - kChunkHeaderBytes;
        // Listed by the bytes of its body, as every other container's chunks are.
        file.chunks.push_back(
            {id, position, static_cast<uint32_t>(length < 0xFFFFFFFFu ? length : 0xFFFFFFFFu)});
        const uint64_t held = length < size - body ? length : size - body;
        if (IsGuid(chunk, "fmt ") && !format) {
            if (!ReadFormat(bytes, body, held, file)) break;
            format = true;
        } else if (IsGuid(chunk, "data") && !data) {
            data = true;
            file.dataOffset = body;
            file.dataBytes = held;
        }
        if (length > size - body) {
            file.damage = ChunkPastTheEnd(id, position, length, size - body);
            break;
        }
        position = body + length + ((8 - length % 8) % 8);
    }
    NoteMissingChunks(file, format, "fmt", data);
    return true;
}

}  // namespace tool
