// A filter run over blocks by overlap-save: for a long filter, a block's transform costs
// far less than a sum of every tap at every frame.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

#include "signal/fft.h"

namespace tool {

class BlockFilter {
  public:
    // Tap k weighs the input's frame t + centre - k for output frame t.
    BlockFilter(const std::vector<double>& taps, size_t centre);

    // out[t] = sum over k of taps[k] * sent[margin + t + centre - k] for t < frames, where
    // `margin`, at least the taps either side of the centre, is the frames `sent` holds either
    // side.
    void Apply(const std::vector<double>& sent, size_t frames, size_t margin,
               std::vector<double>& out);

  private:
    // Filters this short are summed tap by tap: their transforms would cost more.
    static constexpr size_t kLongestDirect = 64;
    // Transforms up to this many times the shortest are tried: a longer one leaves less of
    // itself to the filter's overlap, but costs more per frame and needs as many frames to fill.
    static constexpr size_t kSizesTried = 3;

    // One size of transform, with the filter's response at it, made when first used.
    struct Transform {
        explicit Transform(size_t size) : plan(size), response(size) {}
        FftPlan plan;
        std::vector<std::complex<double>> response;
    };
    // The transform that filters `frames` at the least cost.
    Transform& TransformFor(size_t frames);

    std::vector<double> taps_;
    size_t centre_;
    std::vector<std::unique_ptr<Transform>> transforms_;  // the shortest first, twice as long next
    std::vector<std::complex<double>> work_;
};

}  // namespace tool
