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
#include <vector>

#include "signal/dot_kernels.h"

namespace tool {

// How a resampler's filter finds the position of each output sample between two input samples.
enum class Phases {
    // One exact phase per position where the ratio reduces to a fraction with a small
    // denominator (44 100 to 48 000 is 147/160); the interpolated table for any other ratio.
    kExactWherePossible,
    // A fine table whose neighbouring phases are interpolated, whatever the ratio: for a ratio
    // that is near but not a fraction (a clock's drift), or a start between two input samples.
    kInterpolated,
};

struct ResamplerSettings {
    double inRate = 0;  // Hz; the ratio may be anything not absurd (1/256 to 256)
    double outRate = 0;
    // Above 0, the filter's edges stand below this frequency instead of the lower rate's Nyquist
    // frequency, so that two signals can be cut to one band.
    double bandHz = 0;
    Phases phases = Phases::kExactWherePossible;
    // Output frame 0 stands at this input position; a fraction needs interpolated phases.
    double start = 0;
};

// The coefficients, shared by every channel of a conversion.
class ResamplingFilter {
  public:
    explicit ResamplingFilter(const ResamplerSettings& settings);
    // The table's rows are found through a pointer into it.
    ResamplingFilter(const ResamplingFilter&) = delete;
    ResamplingFilter& operator=(const ResamplingFilter&) = delete;

    double InRate() const { return inRate_; }
    double OutRate() const { return outRate_; }
    // Input samples each output sample is made of, a multiple of 8.
    size_t Taps() const { return taps_; }
    // The same for a filter not yet designed.
    static size_t TapsFor(const ResamplerSettings& settings);
    // Output frames that `inFrames` input frames become.
    uint64_t OutputFrames(uint64_t inFrames) const;
    bool Interpolated() const { return !exact_; }

  private:
    friend class Resampler;
    static double StopEdge(double inRate, double outRate, double bandHz);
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

// What one call of Resampler::Process used and made, in frames per channel.
struct Resampled {
    size_t inputFrames = 0;
    size_t outputFrames = 0;
};

// The resampling state of a signal's channels, which move in step, in the manner of the
// streaming resamplers: each call takes what input it can and writes what output fits.
class Resampler {
  public:
    Resampler(const ResamplerSettings& settings, size_t channels);

    // Takes up to `inFrames` input frames of each channel (in[c][0..inFrames)) and writes up to
    // `outFrames` output frames to each out[c]; answers how many of each it used. A call that
    // takes fewer frames than it was given has filled its output: give it the rest again. A null
    // `in` or no frames ends the input, which the input's last samples are then followed by
    // silence: each such call drains what is still owed, and answers 0 output frames once all
    // of it was written.
    Resampled Process(const float* const* in, size_t inFrames, float* const* out, size_t outFrames);

    // Output frames that `inFrames` input frames become, and the most one call can write for
    // `inFrames` more input.
    uint64_t OutputFrames(uint64_t inFrames) const { return filter_.OutputFrames(inFrames); }
    size_t MostOutput(size_t inFrames) const;
    const ResamplingFilter& Filter() const { return filter_; }

  private:
    // Keeps `count` more input samples of each channel from in[c] + from (silence for a null
    // `in`) after dropping what no output needs any more; answers how many fitted.
    size_t Append(const float* const* in, size_t from, size_t count);
    // Output samples computable from the history held now, written from out[c] + offset.
    size_t Produce(float* const* out, size_t offset, size_t capacity, uint64_t limit);
    size_t Drain(float* const* out, size_t capacity);
    void OutputAt(size_t first, uint64_t phase, uint32_t fraction, float* const* out,
                  size_t index) const;

    const ResamplingFilter filter_;
    const DotKernels& dots_;
    size_t channels_;
    size_t capacity_ = 0;         // samples of history per channel
    std::vector<float> history_;  // channel c's from c * capacity_; input sample base_ first
    size_t held_ = 0;             // samples in each channel's history
    int64_t base_ = 0;            // input index of the first; negative while primed with zeros
    uint64_t taken_ = 0;          // input samples taken per channel
    bool ended_ = false;          // the input has ended
    uint64_t produced_ = 0;       // output samples written per channel
    // Where the next output stands: exact, whole input samples plus a phase of phases_; else a
    // 32.32 fixed-point input position.
    uint64_t whole_ = 0;
    uint64_t phase_ = 0;
};

}  // namespace tool
