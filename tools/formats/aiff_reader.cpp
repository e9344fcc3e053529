// AIFF and AIFF-C: big-endian chunks in a FORM; COMM says what the samples are, SSND holds them.
#include <cmath>
#include <cstring>

#include "formats/audio_file.h"
#include "formats/big_endian.h"
#include "formats/chunk_damage.h"
#include "util/text_format.h"

namespace tool {
namespace {

// The 80-bit extended float AIFF stores its rate in: sign and 15-bit exponent, then a 64-bit
// mantissa with its integer bit.
double Extended(const uint8_t* b) {
    // Taking off 16383 removes the exponent's bias, and 63 more makes up for reading the mantissa
    // as a whole number. For 44100 the stored exponent 16398 gives -48 and the mantissa is 44100
    // shifted left by 48, so ldexp answers 44100. The mask drops the sign bit, which is applied at
    // the end.
    int exponent = (Be16(b) & 0x7FFF) - 16383 - 63;
    uint64_t mantissa = uint64_t(Be32(b + 2)) << 32 | Be32(b + 6);
    double value = std::ldexp(static_cast<double>(mantissa), exponent);
    return (b[0] & 0x80) != 0 ? -value : value;
}

// An AIFF-C compression type: the encoding and byte order it stands for.
bool Compression(const std::string& type, uint32_t bits, SampleEncoding& encoding,
                 bool& bigEndian) {
    bigEndian = true;
    if (type == "NONE" || type == "twos" || type == "sowt") {
        bigEndian = type != "sowt";
        // A width not listed here leaves `encoding` as the caller passed it and still answers
        // true; in a fresh AudioFile that is kUnsupported.
        if (bits == 8) encoding = SampleEncoding::kSigned8;
        if (bits == 16) encoding = SampleEncoding::kSigned16;
        if (bits == 24) encoding = SampleEncoding::kSigned24;
        if (bits == 32) encoding = SampleEncoding::kSigned32;
    } else if (type == "fl32" || type == "FL32") {
        encoding = SampleEncoding::kFloat32;
    } else if (type == "fl64" || type == "FL64") {
        encoding = SampleEncoding::kFloat64;
    } else if (type == "ulaw" || type == "ULAW") {
        encoding = SampleEncoding::kMuLaw;
    } else if (type == "alaw" || type == "ALAW") {
        encoding = SampleEncoding::kALaw;
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool ReadAiff(ByteSource& bytes, AudioFile& file) {
    uint8_t head[12];
    if (!bytes.ReadAt(0, head, sizeof head) || std::memcmp(head, "FORM", 4) != 0) return false;
    bool compressedForm = std::memcmp(head + 8, "AIFC", 4) == 0;
    if (!compressedForm && std::memcmp(head + 8, "AIFF", 4) != 0) return false;
    file.container = compressedForm ? Container::kAifc : Container::kAiff;
    file.bigEndian = true;
    const uint64_t size = bytes.Size();
    bool common = false;
    bool sound = false;
    uint32_t declaredFrames = 0;
    uint32_t bits = 0;
    for (uint64_t position = 12; position + 8 <= size;) {
        uint8_t chunk[8];
        if (!bytes.ReadAt(position, chunk, sizeof chunk)) break;
        ChunkInfo info{std::string(reinterpret_cast<char*>(chunk), 4), position, Be32(chunk + 4)};
        file.chunks.push_back(info);
        const uint64_t body = position + 8;
        // What the file really holds of the body. The loop condition keeps body within size, so
        // the subtraction cannot wrap.
        const uint64_t held = size - body < info.size ? size - body : info.size;
        if (info.id == "COMM" && !common) {
            uint8_t comm[23] = {};
            // AIFF-C's COMM goes on where the plain one ends, with the four-character compression
            // type at byte 18.
            size_t wanted = compressedForm ? 23 : 18;
            if (held < wanted || !bytes.ReadAt(body, comm, wanted)) {
                file.damage = "the COMM chunk is cut short";
                // True all the same, since the file is an AIFF: the encoding is still
                // kUnsupported, so Undecodable refuses it.
                return true;
            }
            common = true;
            file.channels = Be16(comm);
            declaredFrames = Be32(comm + 2);
            bits = Be16(comm + 6);
            file.sampleRate = Extended(comm + 8);
            std::string type = compressedForm ? std::string(reinterpret_cast<char*>(comm + 18), 4)
                                              : std::string("NONE");
            file.coding = compressedForm ? "'" + type + "'" : std::string("uncompressed");
            if (!Compression(type, bits, file.encoding, file.bigEndian)) {
                file.encoding = SampleEncoding::kUnsupported;
                // Undecodable puts this after "samples stored as", so it has to read on from
                // there.
                file.coding = "compression type '" + type + "'";
            }
        } else if (info.id == "SSND" && !sound) {
            uint8_t offsets[8];
            if (held < 8 || !bytes.ReadAt(body, offsets, sizeof offsets)) {
                file.damage = "the SSND chunk is cut short";
                return true;
            }
            sound = true;
            // The samples start this many bytes after SSND's two leading words. With 1008 bytes
            // held, an offset of 16 leaves 984 bytes of samples; an offset beyond the chunk leaves
            // 0 instead of wrapping.
            uint64_t skip = Be32(offsets);
            file.dataOffset = body + 8 + skip;
            file.dataBytes = held < 8 + skip ? 0 : held - 8 - skip;
        }
        // The walk ends here, but dataBytes was taken from what the file holds, so a recording cut
        // off inside SSND keeps the samples that are there.
        if (body + info.size > size) {
            if (file.damage.empty()) {
                file.damage = ChunkPastTheEnd(info.id, position, info.size, size - body);
            }
            break;
        }
        // A body of odd size is followed by a pad byte its size does not count: after 5 bytes the
        // next chunk starts 6 further on.
        position = body + info.size + (info.size & 1u);
    }
    if (!common) {
        // This replaces a message about a chunk past the end: without COMM the samples have no
        // known form at all.
        file.damage = "no COMM chunk";
        file.encoding = SampleEncoding::kUnsupported;
        return true;
    }
    if (!sound) {
        if (file.damage.empty()) file.damage = "no SSND chunk";
        return true;
    }
    // The frame count COMM declares and what SSND holds must agree; the smaller is what there is.
    uint64_t frameBytes = file.FrameBytes();
    // frameBytes is 0 for an unsupported encoding or no channels, and then there is nothing to
    // compare. Damage noted earlier is kept.
    if (frameBytes != 0 && file.Frames() != declaredFrames && file.damage.empty()) {
        file.damage = Printed("the COMM chunk declares %u frames but the SSND chunk holds %llu",
                              declaredFrames, static_cast<unsigned long long>(file.Frames()));
    }
    // For 16-bit stereo with 1000 frames declared and 4008 bytes held, 1002 frames would fit, so
    // dataBytes drops to 4000.
    if (frameBytes != 0 && declaredFrames < file.Frames()) {
        file.dataBytes = declaredFrames * frameBytes;
    }
    return true;
}

}  // namespace tool
