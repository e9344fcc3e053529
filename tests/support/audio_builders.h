// AIFF, AIFF-C, Sun/NeXT AU, W64 and CAF files made byte by byte, so a test can state sizes that
// lie.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace builders {

using Bytes = std::vector<uint8_t>;

inline void PutBe(Bytes& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
inline void PutLe(Bytes& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The 80-bit extended float AIFF keeps its rate in.
inline void PutExtended(Bytes& out, double value) {
    int exponent = 0;
    double mantissa = std::frexp(value, &exponent);  // value = mantissa * 2^exponent
    PutBe(out, value == 0 ? 0 : static_cast<uint64_t>(exponent - 1 + 16383), 2);
    PutBe(out, static_cast<uint64_t>(std::ldexp(mantissa, 64)), 8);
}

struct AiffFields {
    uint16_t channels = 1;
    uint16_t bits = 16;
    double rate = 44100;
    std::string compression;   // empty: plain AIFF; else AIFF-C with this type
    Bytes samples;             // as stored
    long declaredFrames = -1;  // -1: what the samples hold
    long ssndSize = -1;        // -1: what the samples need
};

inline Bytes BuildAiff(const AiffFields& f) {
    Bytes comm;
    PutBe(comm, f.channels, 2);
    long frameBytes = f.channels * ((f.bits + 7) / 8);
    long frames =
        f.declaredFrames >= 0 ? f.declaredFrames : static_cast<long>(f.samples.size()) / frameBytes;
    PutBe(comm, static_cast<uint64_t>(frames), 4);
    PutBe(comm, f.bits, 2);
    PutExtended(comm, f.rate);
    if (!f.compression.empty()) {
        comm.insert(comm.end(), f.compression.begin(), f.compression.end());
        comm.push_back(0);  // an empty name, padded to even
        comm.push_back(0);
    }
    Bytes body = {'A', 'I', 'F', f.compression.empty() ? uint8_t('F') : uint8_t('C')};
    body.insert(body.end(), {'C', 'O', 'M', 'M'});
    PutBe(body, comm.size(), 4);
    body.insert(body.end(), comm.begin(), comm.end());
    body.insert(body.end(), {'S', 'S', 'N', 'D'});
    PutBe(body, static_cast<uint64_t>(f.ssndSize >= 0 ? f.ssndSize : 8 + long(f.samples.size())),
          4);
    PutBe(body, 0, 8);  // offset and block size
    body.insert(body.end(), f.samples.begin(), f.samples.end());
    if (f.samples.size() % 2 != 0) body.push_back(0);
    Bytes file = {'F', 'O', 'R', 'M'};
    PutBe(file, body.size(), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

struct AuFields {
    uint32_t encoding = 3;  // 16-bit PCM
    uint32_t rate = 8000;
    uint32_t channels = 1;
    Bytes samples;
    uint64_t declaredSize = UINT64_MAX;  // the samples' size unless set; 0xFFFFFFFF: unknown
};

inline Bytes BuildAu(const AuFields& f) {
    Bytes file = {'.', 's', 'n', 'd'};
    PutBe(file, 32, 4);  // the header and an 8-byte note
    PutBe(file, f.declaredSize == UINT64_MAX ? f.samples.size() : f.declaredSize, 4);
    PutBe(file, f.encoding, 4);
    PutBe(file, f.rate, 4);
    PutBe(file, f.channels, 4);
    file.insert(file.end(), 8, 0);
    file.insert(file.end(), f.samples.begin(), f.samples.end());
    return file;
}

// WAV's fmt chunk and samples in W64's chunks: GUIDs for ids, 64-bit sizes that count the chunk's
// own header, every chunk on an 8-byte boundary.
struct W64Fields {
    uint16_t tag = 1;
    uint16_t channels = 2;
    uint32_t rate = 48000;
    uint16_t bits = 16;
    Bytes samples;  // as stored, little-endian
};

inline void PutW64Guid(Bytes& out, const char* letters) {
    static const uint8_t kTail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1,
                                      0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    out.insert(out.end(), letters, letters + 4);
    out.insert(out.end(), kTail, kTail + 12);
}

inline Bytes BuildW64(const W64Fields& f) {
    Bytes body;
    PutW64Guid(body, "wave");
    PutW64Guid(body, "fmt ");
    PutLe(body, 24 + 16, 8);
    const uint32_t blockAlign = f.channels * ((f.bits + 7u) / 8u);
    PutLe(body, f.tag, 2);
    PutLe(body, f.channels, 2);
    PutLe(body, f.rate, 4);
    PutLe(body, f.rate * blockAlign, 4);
    PutLe(body, blockAlign, 2);
    PutLe(body, f.bits, 2);
    PutW64Guid(body, "data");
    PutLe(body, 24 + f.samples.size(), 8);
    body.insert(body.end(), f.samples.begin(), f.samples.end());
    body.resize((body.size() + 7) / 8 * 8, 0);
    const uint8_t riff[16] = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                              0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    Bytes file(riff, riff + 16);
    PutLe(file, 24 + body.size(), 8);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// A CAF file: its desc chunk, then the data chunk with its edit count.
struct CafFields {
    std::string format = "lpcm";
    uint32_t flags = 0;  // 1: float, 2: little-endian
    uint32_t channels = 2;
    uint32_t bits = 16;
    double rate = 48000;
    Bytes samples;             // as stored
    bool sizeUnknown = false;  // the data chunk's size all ones, as a writer to a pipe leaves it
};

inline Bytes BuildCaf(const CafFields& f) {
    Bytes file = {'c', 'a', 'f', 'f', 0, 1, 0, 0, 'd', 'e', 's', 'c'};
    PutBe(file, 32, 8);
    uint64_t rateBits = 0;
    std::memcpy(&rateBits, &f.rate, sizeof rateBits);
    PutBe(file, rateBits, 8);
    file.insert(file.end(), f.format.begin(), f.format.end());
    PutBe(file, f.flags, 4);
    const bool linear = f.format == "lpcm";
    PutBe(file, linear ? f.channels * (f.bits / 8) : 0, 4);  // bytes per packet
    PutBe(file, linear ? 1 : 4096, 4);                       // frames per packet
    PutBe(file, f.channels, 4);
    PutBe(file, linear ? f.bits : 0, 4);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    PutBe(file, f.sizeUnknown ? ~uint64_t{0} : 4 + f.samples.size(), 8);
    PutBe(file, 0, 4);  // the edit count
    file.insert(file.end(), f.samples.begin(), f.samples.end());
    return file;
}

}  // namespace builders
