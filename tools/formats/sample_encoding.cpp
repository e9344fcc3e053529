/*
 * Turns stored samples of each supported encoding into floats, full scale being 1.0, and answers
 * what an encoding is called, how wide it is and whether 16 bits hold it exactly. DecodeSamples
 * picks the decoder by encoding: one-byte kinds are converted in place, wider ones go to
 * DecodeInteger or DecodeFloat, with SampleBytes giving the integer width. Nothing is kept between
 * calls, so a long recording can be decoded in blocks of whole samples.
 */
#include "formats/sample_encoding.h"

#include <cmath>
#include <cstring>

#include "formats/g711.h"

namespace tool {
namespace {

// Each decoder reads its sample in the file's byte order; the loops are plain, so that the
// compiler vectorises the common ones.
template <bool BigEndian>
void DecodeInteger(size_t bytes, const uint8_t* in, size_t count, float* out) {
    // A width not listed here would leave `out` unwritten; the caller passes only 2, 3, 4 or 8.
    switch (bytes) {
        case 2:
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* b = in + 2 * i;
                int16_t value =
                    static_cast<int16_t>(BigEndian ? b[0] << 8 | b[1] : b[1] << 8 | b[0]);
                // Dividing by 32768 maps -32768 to exactly -1, while 32767 stays just below 1.
                out[i] = value * (1.0f / 32768);
            }
            break;
        case 3:
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* b = in + 3 * i;
                // The three bytes go to the top of the word so that their sign bit becomes the
                // word's. FF FF FF gives 0xFFFFFF00, which is -256, and so -1/8388608.
                uint32_t value =
                    BigEndian ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8
                              : uint32_t(b[2]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 8;
                out[i] = static_cast<float>(static_cast<int32_t>(value)) * (1.0f / 2147483648.0f);
            }
            break;
        case 4:
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* b = in + 4 * i;
                uint32_t value =
                    BigEndian
                        ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
                        : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
                // The 24 bits a float holds, the rest dropped toward minus infinity rather than
                // rounded: so rounding to 16 bits later gives what it would from all 32.
                const auto kept = static_cast<int32_t>(value & 0xFFFFFF00u);
                // For example, 0x7FFF7FFF would round to 0x7FFF8000, a tie that 16-bit rounding
                // could take upward; masked to 0x7FFF7F00 it stays below the tie.
                out[i] = static_cast<float>(kept) * (1.0f / 2147483648.0f);
            }
            break;
        case 8:
            // The top 32 bits, and of them the 24 a float holds, as for 32-bit samples.
            for (size_t i = 0; i < count; ++i) {
                // The upper half of a little-endian sample is its last four bytes, hence the
                // offset of 4.
                const uint8_t* b = in + 8 * i + (BigEndian ? 0 : 4);
                uint32_t value =
                    BigEndian
                        ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
                        : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
                const auto kept = static_cast<int32_t>(value & 0xFFFFFF00u);
                out[i] = static_cast<float>(kept) * (1.0f / 2147483648.0f);
            }
            break;
    }
}

// `Bytes` must equal the size of `Float`, as that many bytes are copied into one.
template <typename Float, size_t Bytes>
void DecodeFloat(bool bigEndian, const uint8_t* in, size_t count, float* out) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t b[Bytes];
        // Big-endian bytes are taken from the last to the first: with four bytes, b[0] comes from
        // in[3].
        for (size_t k = 0; k < Bytes; ++k) b[k] = in[i * Bytes + (bigEndian ? Bytes - 1 - k : k)];
        Float value;
        std::memcpy(&value, b, Bytes);  // both targets are little-endian
        float narrow = static_cast<float>(value);
        // A double is kept as the largest float at or below it, for the reason the 32-bit
        // integers are: rounding to 16 bits then gives what it would from the double.
        if (narrow > value) narrow = std::nextafter(narrow, -INFINITY);
        // Nothing is clamped, so values beyond 1.0 reach the caller, and a NaN stays one because
        // the comparison above is false for it.
        out[i] = narrow;
    }
}

}  // namespace

const char* EncodingName(SampleEncoding encoding) {
    switch (encoding) {
        case SampleEncoding::kUnsigned8:
            return "8-bit unsigned PCM";
        case SampleEncoding::kSigned8:
            return "8-bit signed PCM";
        case SampleEncoding::kSigned16:
            return "16-bit PCM";
        case SampleEncoding::kSigned24:
            return "24-bit integer PCM";
        case SampleEncoding::kSigned32:
            return "32-bit integer PCM";
        case SampleEncoding::kSigned64:
            return "64-bit integer PCM";
        case SampleEncoding::kFloat32:
            return "32-bit float";
        case SampleEncoding::kFloat64:
            return "64-bit float";
        case SampleEncoding::kMuLaw:
            return "8-bit µ-law";
        case SampleEncoding::kALaw:
            return "8-bit A-law";
        case SampleEncoding::kUnsupported:
            break;
    }
    return "an encoding this tool does not convert";
}

// An 8-bit step is 256 steps of 16 bits, and both companding laws decode to 16-bit integers, so
// none of these loses anything. An unsupported encoding answers false.
bool IsExactIn16Bits(SampleEncoding encoding) {
    switch (encoding) {
        case SampleEncoding::kUnsigned8:
        case SampleEncoding::kSigned8:
        case SampleEncoding::kSigned16:
        case SampleEncoding::kMuLaw:
        case SampleEncoding::kALaw:
            return true;
        default:
            return false;
    }
}

// Zero for an unsupported encoding makes AudioFile::FrameBytes zero, which Frames tests before it
// divides.
size_t SampleBytes(SampleEncoding encoding) {
    switch (encoding) {
        case SampleEncoding::kUnsigned8:
        case SampleEncoding::kSigned8:
        case SampleEncoding::kMuLaw:
        case SampleEncoding::kALaw:
            return 1;
        case SampleEncoding::kSigned16:
            return 2;
        case SampleEncoding::kSigned24:
            return 3;
        case SampleEncoding::kSigned32:
        case SampleEncoding::kFloat32:
            return 4;
        case SampleEncoding::kSigned64:
        case SampleEncoding::kFloat64:
            return 8;
        case SampleEncoding::kUnsupported:
            break;
    }
    return 0;
}

// `in` must hold `count` times SampleBytes bytes and `out` room for `count` floats; `count` is in
// samples, not frames. Byte order has no effect on one-byte encodings.
void DecodeSamples(SampleEncoding encoding, bool bigEndian, const uint8_t* in, size_t count,
                   float* out) {
    switch (encoding) {
        case SampleEncoding::kUnsigned8:
            // Silence is stored as 128: 0 becomes -1, 128 becomes 0 and 255 becomes 127/128.
            for (size_t i = 0; i < count; ++i) out[i] = (in[i] - 128) * (1.0f / 128);
            break;
        case SampleEncoding::kSigned8:
            // The cast restores the sign: 0xFF is -1 here, not 255.
            for (size_t i = 0; i < count; ++i) out[i] = static_cast<int8_t>(in[i]) * (1.0f / 128);
            break;
        case SampleEncoding::kMuLaw:
            for (size_t i = 0; i < count; ++i) out[i] = MuLawToLinear(in[i]) * (1.0f / 32768);
            break;
        case SampleEncoding::kALaw:
            for (size_t i = 0; i < count; ++i) out[i] = ALawToLinear(in[i]) * (1.0f / 32768);
            break;
        case SampleEncoding::kSigned16:
        case SampleEncoding::kSigned24:
        case SampleEncoding::kSigned32:
        case SampleEncoding::kSigned64:
            // Byte order is a template argument, so it is chosen once here rather than tested for
            // every sample.
            if (bigEndian) {
                DecodeInteger<true>(SampleBytes(encoding), in, count, out);
            } else {
                DecodeInteger<false>(SampleBytes(encoding), in, count, out);
            }
            break;
        case SampleEncoding::kFloat32:
            DecodeFloat<float, 4>(bigEndian, in, count, out);
            break;
        case SampleEncoding::kFloat64:
            DecodeFloat<double, 8>(bigEndian, in, count, out);
            break;
        case SampleEncoding::kUnsupported:
            // Zeros are written so that the caller never reads an unset buffer.
            for (size_t i = 0; i < count; ++i) out[i] = 0;
            break;
    }
}

}  // namespace tool
