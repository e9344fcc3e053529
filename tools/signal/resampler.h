// Changes the sample rate of a signal by any ratio, streaming, in memory that does not grow with
// the file: a polyphase windowed-sinc filter. It is written here because no resampler library is
// packaged for the Windows cross toolchain and the Windows tool must stay one program that needs
// nothing beside it.
//
// The filter passes everything below 0.9 of the lower rate's Nyquist frequency (20 kHz between
// 44 100 and 48 000 Hz) within 0.1 dB and stops everything above that Nyquist frequency by at
// least 105 dB. It is linear in phase and its delay is taken out: output frame k stands at the
// input's time k * inRate / outRate exactly, so nothing moves and no edge is lost, and a file of
// F frames becomes round(F * outRate / inRate) frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "signal/dot_kernels.h"

namespace tool {

// The coefficients, shared by every channel of a conversion. A ratio that reduces to a fraction
// with a small denominator gets one filter phase for each output position between two input
// samples, exactly; any other ratio (a clock drift of 37 ppm, say) gets a fine table whose
// neighbouring phases are interpolated.
class ResamplingFilter {
  public:
    // Rates in Hz; the ratio may be anything that is not absurd (below 1/256 or above 256).
    // `interpolated` asks for the fine table whatever the ratio, so that a resampler can start
    // at any position; a `bandHz` above 0 puts the filter's edges below that frequency instead
    // of the lower rate's Nyquist frequency, so that two signals can be cut to one band.
    ResamplingFilter(double inRate, double outRate, bool interpolated = false, double bandHz = 0);
    // The table's rows are found through a pointer into it.
    ResamplingFilter(const ResamplingFilter&) = delete;
    ResamplingFilter& operator=(const ResamplingFilter&) = delete;

    double InRate() const { return inRate_; }
    double OutRate() const { return outRate_; }
    // Input samples each output sample is made of, a multiple of 8.
    size_t Taps() const { return taps_; }
    // Output frames that `inFrames` input frames become.
    uint64_t OutputFrames(uint64_t inFrames) const;
    bool Interpolated() const { return !exact_; }

  private:
    friend class Resampler;
    void Design();

    double inRate_;
    double outRate_;
    double bandHz_;
    bool exact_ = false;
    // Exact: output k stands at input position (k * step_) / phases_, integer arithmetic.
    // Interpolated: the position is a 32.32 fixed-point number stepped by fixedStep_.
    uint64_t step_ = 0;
    uint64_t phases_ = 0;
    uint64_t stepWhole_ = 0;  // step_ / phases_ and its remainder
    uint64_t stepPhases_ = 0;
    uint64_t fixedStep_ = 0;
    size_t taps_ = 0;
    std::vector<float> coefficients_;  // phases_ (+1 when interpolated) rows of taps_
    float* table_ = nullptr;           // the first row, on a 16-byte boundary within them
};

// The resampling state of a file's channels, which move in step.
class Resampler {
  public:
    // Output frame k stands at input position start + k * inRate / outRate; a `start` with a
    // fraction needs an interpolated filter.
    Resampler(const ResamplingFilter& filter, size_t channels, double start = 0);

    // The most output samples per channel one call to Push with `count` input samples can
    // write.
    size_t MostOutput(size_t count) const;
    // Takes the next `count` input samples of each channel (in[c][0..count)) and writes the
    // output samples they complete to out[c]; answers how many per channel.
    size_t Push(const float* const* in, size_t count, float* const* out);
    // At the end of the input: writes the output samples still owed for `inFrames` input frames
    // in all (the input's last samples are followed by silence), at most `capacity` per
    // channel; answers how many. Call until it answers 0.
    size_t Finish(uint64_t inFrames, float* const* out, size_t capacity);

  private:
    // Keeps `count` more input samples of each channel from in[c] + from (silence for a null
    // `in`) after dropping what no output needs any more; answers how many fitted.
    size_t Append(const float* const* in, size_t from, size_t count);
    // Output samples computable from the history held now, written from out[c] + offset.
    size_t Produce(float* const* out, size_t offset, size_t capacity, uint64_t limit);
    void OutputAt(size_t first, uint64_t phase, uint32_t fraction, float* const* out,
                  size_t index) const;

    const ResamplingFilter& filter_;
    const DotKernels& dots_;
    size_t channels_;
    size_t capacity_ = 0;         // samples of history per channel
    std::vector<float> history_;  // channel c's from c * capacity_; input sample base_ first
    size_t held_ = 0;             // samples in each channel's history
    int64_t base_ = 0;            // input index of the first; negative while primed with zeros
    uint64_t produced_ = 0;       // output samples written per channel
    // Where the next output stands: exact, whole input samples plus a phase of phases_; else a
    // 32.32 fixed-point input position.
    uint64_t whole_ = 0;
    uint64_t phase_ = 0;
};

}  // namespace tool
