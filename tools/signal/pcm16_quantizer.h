// Turns float samples (full scale at +-1) into 16-bit PCM: rounded to nearest (halves up), with
// TPDF dither of +-1 LSB unless asked not to. Samples beyond 16-bit full scale are clamped and
// counted; a sample that is no number at all is silence, and counted too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tool {

class Pcm16Quantizer {
  public:
    // Each `stream` draws its own dither, so that channels' noise does not correlate.
    Pcm16Quantizer(bool dither, uint32_t stream = 0);
    // Writes `count` samples to out[0 .. count); `out` has room for a multiple of four.
    void Quantize(const float* in, size_t count, int16_t* out);
    uint64_t Clipped() const { return clipped_; }

  private:
    bool dither_;
    uint64_t clipped_ = 0;
    // Four xorshift32 generators, one per vector lane, from fixed seeds, so two runs write the
    // same file.
    alignas(16) uint32_t random_[8];
};

}  // namespace tool
