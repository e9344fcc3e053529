// Turns samples of any encoding `fix` takes into 16-bit PCM. 16-bit samples pass unchanged and
// 8-bit ones are widened exactly; deeper ones are rounded, with TPDF dither of +-1 LSB unless
// asked not to. Samples beyond 16-bit full scale are clamped and counted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wav/wav_layout.h"

namespace tool {

enum class SampleEncoding {
    kUnsigned8,
    kSigned16,
    kSigned24,
    kSigned32,
    kFloat32,
    kFloat64,
    kUnsupported,
};

SampleEncoding EncodingOf(const WavLayout& layout);
// "24-bit integer PCM", "32-bit float", ...
const char* EncodingName(SampleEncoding encoding);
// Whether turning the encoding into 16 bits loses nothing.
bool IsExactIn16Bits(SampleEncoding encoding);

class Pcm16Converter {
  public:
    Pcm16Converter(SampleEncoding encoding, bool dither) : encoding_(encoding), dither_(dither) {}
    // Converts `count` little-endian samples at `in` into `out`.
    void Convert(const uint8_t* in, size_t count, int16_t* out);
    uint64_t Clipped() const { return clipped_; }

  private:
    int16_t Clamp(int64_t value);
    int16_t Round(double value);
    // Triangular noise in (-1, 1) LSB: the sum of two uniform draws.
    double Dither();

    SampleEncoding encoding_;
    bool dither_;
    uint64_t clipped_ = 0;
    uint32_t random_ = 0x9E3779B9u;  // a fixed seed, so two runs write the same file
};

}  // namespace tool
