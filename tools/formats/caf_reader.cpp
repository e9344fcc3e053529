// Core Audio Format (CAF): big-endian chunks with 64-bit sizes after an 8-byte header; 'desc'
// says what the samples are, 'data' holds them after a 4-byte edit count, to the end of the file
// where its size is all ones, as a writer that could not go back leaves it.
#include <cstring>

#include "formats/audio_file.h"
#include "formats/big_endian.h"
#include "formats/chunk_damage.h"

namespace tool {
namespace {

constexpr uint64_t kHeaderBytes = 8;  // 'caff', version, flags
constexpr uint64_t kChunkHeaderBytes = 12;
// The eight-byte rate and six four-byte words: format, flags, bytes per packet, frames per packet,
// channels and bits.
constexpr uint64_t kDescBytes = 32;
constexpr uint64_t kEditCountBytes = 4;
constexpr uint64_t kToTheEnd = ~uint64_t{0};
constexpr uint32_t kFloatFlag = 1;
constexpr uint32_t kLittleEndianFlag = 2;

uint64_t Be64(const uint8_t* b) {
    return static_cast<uint64_t>(Be32(b)) << 32 | Be32(b + 4);
}

// Linear PCM: integers of 8 to 64 bits or floats, one frame a packet, in either byte order.
SampleEncoding LinearEncoding(uint32_t flags, uint32_t bits, uint32_t bytesPerPacket,
                              uint32_t framesPerPacket, uint32_t channels) {
    // Only tightly packed samples pass. Stereo at 24 bits must have 6 bytes a packet; the same
    // samples in four-byte slots would have 8 and are refused.
    if (framesPerPacket != 1 || channels == 0 || bits % 8 != 0 ||
        bytesPerPacket != channels * (bits / 8)) {
        return SampleEncoding::kUnsupported;
    }
    if ((flags & kFloatFlag) != 0) {
        if (bits == 32) return SampleEncoding::kFloat32;
        if (bits == 64) return SampleEncoding::kFloat64;
        return SampleEncoding::kUnsupported;
    }
    switch (bits) {
        case 8:
            // Signed, where WavTagEncoding takes 8-bit PCM as unsigned.
            return SampleEncoding::kSigned8;
        case 16:
            return SampleEncoding::kSigned16;
        case 24:
            return SampleEncoding::kSigned24;
        case 32:
            return SampleEncoding::kSigned32;
        case 64:
            return SampleEncoding::kSigned64;
    }
    return SampleEncoding::kUnsupported;
}

// The compressed formats a CAF file names most often; empty for any other.
std::string CompressedCafFormat(const std::string& format) {
    static const char* const kNames[][2] = {
        {"aac ", "AAC"},  {"alac", "ALAC"}, {"ima4", "IMA ADPCM"}, {".mp3", "MP3"},
        {"opus", "Opus"}, {"flac", "FLAC"}, {"MAC3", "MACE 3:1"},  {"MAC6", "MACE 6:1"}};
    for (const auto& name : kNames) {
        // The whole four characters are compared, so the space that pads "aac " counts.
        if (format == name[0]) return name[1];
    }
    return "";
}

// `desc` must point at kDescBytes readable bytes, which ReadCaf checks before the call.
void ReadDescription(const uint8_t* desc, AudioFile& file) {
    const uint64_t rateBits = Be64(desc);
    double rate = 0;
    // The rate is stored as the bits of a double. Be64 puts them in the machine's order and the
    // copy reinterprets them, so NaN or a negative rate can come out; Undecodable's range test
    // refuses those.
    std::memcpy(&rate, &rateBits, sizeof rate);
    file.sampleRate = rate;
    const std::string format(reinterpret_cast<const char*>(desc + 8), 4);
    const uint32_t flags = Be32(desc + 12);
    file.channels = Be32(desc + 24);
    file.coding = "'" + format + "'";
    file.encoding = SampleEncoding::kUnsupported;
    if (format == "lpcm") {
        file.coding += (flags & kFloatFlag) != 0 ? ", float" : "";
        file.coding += (flags & kLittleEndianFlag) != 0 ? ", little-endian" : ", big-endian";
        file.bigEndian = (flags & kLittleEndianFlag) == 0;
        // The words are handed over as bits, bytes per packet and frames per packet, which is not
        // the order they are stored in.
        file.encoding =
            LinearEncoding(flags, Be32(desc + 28), Be32(desc + 16), Be32(desc + 20), file.channels);
    } else if (format == "ulaw") {
        file.encoding = SampleEncoding::kMuLaw;
    } else if (format == "alaw") {
        file.encoding = SampleEncoding::kALaw;
    } else {
        const std::string name = CompressedCafFormat(format);
        // A format without a known name is quoted by its code, so that `compressed` is filled
        // either way and Undecodable asks for decoding first.
        file.compressed = (name.empty() ? file.coding : name) + " in a CAF file";
    }
}

}  // namespace

bool ReadCaf(ByteSource& bytes, AudioFile& file) {
    uint8_t head[kHeaderBytes];
    if (!bytes.ReadAt(0, head, sizeof head) || std::memcmp(head, "caff", 4) != 0) return false;
    file.container = Container::kCaf;
    file.bigEndian = true;
    const uint64_t size = bytes.Size();
    bool described = false;
    bool data = false;
    // After each pass position is at most size, so adding the header length here cannot wrap, even
    // though chunk sizes are 64-bit.
    for (uint64_t position = kHeaderBytes; position + kChunkHeaderBytes <= size;) {
        uint8_t chunk[kChunkHeaderBytes];
        if (!bytes.ReadAt(position, chunk, sizeof chunk)) break;
        const std::string id(reinterpret_cast<char*>(chunk), 4);
        const uint64_t body = position + kChunkHeaderBytes;
        const uint64_t declared = Be64(chunk + 4);
        // Only a data chunk may run to the end this way; all ones in another chunk is taken as a
        // size and ends up as damage below.
        const bool toTheEnd = id == "data" && declared == kToTheEnd;
        const uint64_t length = toTheEnd ? size - body : declared;
        const uint64_t held = length < size - body ? length : size - body;
        // The list keeps sizes in 32 bits, so a longer chunk is shown as 4294967295. The walk
        // itself goes on with the full length.
        file.chunks.push_back(
            {id, position, static_cast<uint32_t>(length < 0xFFFFFFFFu ? length : 0xFFFFFFFFu)});
        if (id == "desc" && !described) {
            uint8_t desc[kDescBytes];
            if (held < kDescBytes || !bytes.ReadAt(body, desc, sizeof desc)) {
                file.damage = "the desc chunk is cut short";
                // Leaves the loop instead of returning, so that NoteMissingChunks still runs; it
                // keeps this message.
                break;
            }
            described = true;
            ReadDescription(desc, file);
        } else if (id == "data" && !data) {
            // False when not even the edit count fits, which also covers a chunk running to the
            // end with fewer than 4 bytes left.
            data = held >= kEditCountBytes;
            if (!data) {
                file.damage = "the data chunk is cut short";
                break;
            }
            file.dataOffset = body + kEditCountBytes;
            // From `held`, not the declared size: a chunk declaring 5004 bytes with 1004 in the
            // file gives 1000 bytes of samples.
            file.dataBytes = held - kEditCountBytes;
        }
        // Compared with what is left instead of adding to body, because a declared size near the
        // 64-bit limit would wrap the sum and pass.
        if (length > size - body) {
            file.damage = ChunkPastTheEnd(id, position, length, size - body);
            break;
        }
        // No pad byte is added, unlike in ReadAiff. Even an empty chunk moves the walk on by its
        // 12-byte header, so the loop ends.
        position = body + length;
    }
    // Runs however the loop ended. The chunks may come in either order, so what is missing is
    // known only now.
    NoteMissingChunks(file, described, "desc", data);
    return true;
}

}  // namespace tool
