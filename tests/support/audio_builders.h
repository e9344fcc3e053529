// AIFF, AIFF-C and Sun/NeXT AU files made byte by byte, so a test can state sizes that lie.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace builders {

using Bytes = std::vector<uint8_t>;

inline void PutBe(Bytes& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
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

}  // namespace builders
