// How the samples of a file are stored, whatever the container: the encodings `fix` decodes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tool {

enum class SampleEncoding {
    kUnsigned8,
    kSigned8,
    kSigned16,
    kSigned24,
    kSigned32,
    kSigned64,
    kFloat32,
    kFloat64,
    kMuLaw,
    kALaw,
    kUnsupported,
};

// "24-bit integer PCM", "8-bit µ-law", ...
const char* EncodingName(SampleEncoding encoding);
// Whether turning the encoding into 16 bits loses nothing.
bool IsExactIn16Bits(SampleEncoding encoding);
// Bytes of one sample; 0 for kUnsupported.
size_t SampleBytes(SampleEncoding encoding);

// Turns `count` stored samples into floats, full scale at +-1: 16-bit samples become n / 32768,
// 24-bit ones n / 2^23. Every encoding up to 24 bits, and 32-bit floats, are held exactly;
// 32-bit integers and 64-bit floats keep 24 significant bits, the rest dropped toward minus
// infinity, so that rounding them to nearest 16 bits is exact.
void DecodeSamples(SampleEncoding encoding, bool bigEndian, const uint8_t* in, size_t count,
                   float* out);

}  // namespace tool
