#include "signal/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "signal/lag_sums.h"
#include "util/numbers.h"

namespace tool {
namespace {

// The filter's edges as fractions of the lower rate's Nyquist frequency, and its stopband
// attenuation. At the passband edge the ripple is still 1e-5; the response falls by 0.1 dB only
// near 0.91, so 20 kHz between 44 100 and 48 000 Hz loses less than that.
constexpr double kPassEdge = 0.89;
constexpr double kStopEdge = 1.0;
constexpr double kAttenuationDb = 105;
// A ratio L/M with L at most this gets L exact phases; others the fine table.
constexpr uint64_t kMostExactPhases = 1024;
constexpr uint64_t kInterpolatedPhases = 1024;

double BesselI0(double x) {
    // The power series converges fast for the arguments a Kaiser window gives (below 20).
    double sum = 1;
    double term = 1;
    for (int k = 1; k < 64; ++k) {
        double half = x / (2.0 * k);
        term *= half * half;
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

uint64_t Gcd(uint64_t a, uint64_t b) {
    while (b != 0) {
        uint64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// The filters last designed, at most kDesignsKept of them: a comparison needs two or three.
struct DesignKey {
    double stop;
    size_t rows;
    size_t taps;
    bool operator==(const DesignKey& o) const {
        return stop == o.stop && rows == o.rows && taps == o.taps;
    }
};
struct Designed {
    DesignKey key;
    std::vector<float> rows;
};
constexpr size_t kDesignsKept = 8;

// Each thread keeps its own, so that none waits on another.
std::vector<Designed>& DesignedRows() {
    thread_local std::vector<Designed> designed;
    return designed;
}

}  // namespace

ResamplingFilter::ResamplingFilter(const ResamplerSettings& settings)
    : inRate_(settings.inRate), outRate_(settings.outRate), bandHz_(settings.bandHz) {
    const double inRate = inRate_;
    const double outRate = outRate_;
    double in = std::floor(inRate);
    double out = std::floor(outRate);
    if (settings.phases == Phases::kExactWherePossible && in == inRate && out == outRate &&
        in < kTwoTo32 && out < kTwoTo32) {
        uint64_t whole = static_cast<uint64_t>(in);
        uint64_t wholeOut = static_cast<uint64_t>(out);
        uint64_t divisor = Gcd(whole, wholeOut);
        if (wholeOut / divisor <= kMostExactPhases) {
            exact_ = true;
            phases_ = wholeOut / divisor;
            step_ = whole / divisor;
            stepWhole_ = step_ / phases_;
            stepPhases_ = step_ % phases_;
        }
    }
    if (!exact_) {
        phases_ = kInterpolatedPhases;
        fixedStep_ = static_cast<uint64_t>(std::llround(inRate / outRate * kTwoTo32));
    }
    Design();
}

size_t ResamplingFilter::TapsFor(const ResamplerSettings& settings) {
    const double stop = StopEdge(settings.inRate, settings.outRate, settings.bandHz);
    const double pass = stop * kPassEdge / kStopEdge;
    const auto taps =
        static_cast<size_t>(std::ceil((kAttenuationDb - 7.95) / (14.36 * (stop - pass))));
    return (taps + 7) / 8 * 8;
}

double ResamplingFilter::StopEdge(double inRate, double outRate, double bandHz) {
    double lowNyquist = (inRate < outRate ? inRate : outRate) / 2;
    if (bandHz > 0 && bandHz < lowNyquist) lowNyquist = bandHz;
    // In cycles per input sample.
    return kStopEdge * lowNyquist / inRate;
}

void ResamplingFilter::Design() {
    const double stop = StopEdge(inRate_, outRate_, bandHz_);
    const double pass = stop * kPassEdge / kStopEdge;
    const double cutoff = (pass + stop) / 2;
    const double beta = 0.1102 * (kAttenuationDb - 8.7);
    ResamplerSettings settings;
    settings.inRate = inRate_;
    settings.outRate = outRate_;
    settings.bandHz = bandHz_;
    taps_ = TapsFor(settings);
    const double half = taps_ / 2.0;
    const double windowScale = 1.0 / BesselI0(beta);
    const size_t rows = exact_ ? phases_ : phases_ + 1;
    // Four floats more, so that the rows can start on a 16-byte boundary whatever the vector's.
    coefficients_.assign(rows * taps_ + 4, 0.0f);
    table_ = coefficients_.data();
    while (reinterpret_cast<uintptr_t>(table_) % 16 != 0) ++table_;
    // A comparison lines up many stretches of one pair, each with a resampler of its own: the
    // rows designed once for each band, ratio and length are copied thereafter.
    const DesignKey key{stop, rows, taps_};
    for (const Designed& d : DesignedRows()) {
        if (d.key == key) {
            std::copy(d.rows.begin(), d.rows.end(), table_);
            return;
        }
    }
    std::vector<double> row(taps_);
    for (size_t p = 0; p < rows; ++p) {
        // Output at input position `base + offset`, offset in [0, 1); tap n reads input sample
        // base - (half - 1) + n.
        double offset = static_cast<double>(p) / static_cast<double>(phases_);
        double sum = 0;
        for (size_t n = 0; n < taps_; ++n) {
            double tau = offset + (half - 1) - static_cast<double>(n);
            double ratio = tau / half;
            double window =
                ratio <= -1 || ratio >= 1 ? 0 : BesselI0(beta * std::sqrt(1 - ratio * ratio));
            double x = 2 * cutoff * tau;
            double sinc = x == 0 ? 1 : std::sin(kPi * x) / (kPi * x);
            row[n] = 2 * cutoff * sinc * window * windowScale;
            sum += row[n];
        }
        // Each phase passes DC at unit gain, so no phase modulates a steady level.
        for (size_t n = 0; n < taps_; ++n) {
            table_[p * taps_ + n] = static_cast<float>(row[n] / sum);
        }
    }
    std::vector<Designed>& designed = DesignedRows();
    if (designed.size() >= kDesignsKept) designed.erase(designed.begin());
    designed.push_back({key, std::vector<float>(table_, table_ + rows * taps_)});
}

uint64_t ResamplingFilter::OutputFrames(uint64_t inFrames) const {
    if (exact_) return (inFrames * phases_ + step_ / 2) / step_;
    return static_cast<uint64_t>(std::llround(static_cast<double>(inFrames) * outRate_ / inRate_));
}

Resampler::Resampler(const ResamplerSettings& settings, size_t channels)
    : filter_(settings), dots_(FastestDotKernels()), channels_(channels) {
    const double start = settings.start;
    if (filter_.exact_) {
        whole_ = static_cast<uint64_t>(start);
    } else {
        whole_ = static_cast<uint64_t>(std::llround(start * kTwoTo32));
    }
    // Primed with the silence before the first sample, so the first output is centred on it.
    size_t lead = filter_.taps_ / 2 - 1;
    capacity_ = filter_.taps_ * 4 + 4096;
    history_.assign(capacity_ * channels_, 0.0f);
    held_ = lead;
    base_ = -static_cast<int64_t>(lead);
}

size_t Resampler::MostOutput(size_t count) const {
    double ratio = filter_.outRate_ / filter_.inRate_;
    return static_cast<size_t>(std::ceil((static_cast<double>(held_) + count) * ratio)) + 2;
}

inline void Resampler::OutputAt(size_t first, uint64_t phase, uint32_t fraction, float* const* out,
                                size_t index) const {
    const size_t taps = filter_.taps_;
    const float* row = filter_.table_ + phase * taps;
    const float* samples = &history_[first];
    size_t c = 0;
    for (; c + 2 <= channels_; c += 2) {
        float a;
        float b;
        if (!filter_.exact_ && fraction != 0) {
            dots_.twoBetween(samples + c * capacity_, samples + (c + 1) * capacity_, row,
                             static_cast<float>(fraction / kTwoTo32), taps, a, b);
        } else {
            dots_.two(samples + c * capacity_, samples + (c + 1) * capacity_, row, taps, a, b);
        }
        out[c][index] = a;
        out[c + 1][index] = b;
    }
    if (c < channels_) {
        float value = dots_.one(samples + c * capacity_, row, taps);
        if (!filter_.exact_ && fraction != 0) {
            float next = dots_.one(samples + c * capacity_, row + taps, taps);
            value += (next - value) * static_cast<float>(fraction / kTwoTo32);
        }
        out[c][index] = value;
    }
}

size_t Resampler::Produce(float* const* out, size_t offset, size_t capacity, uint64_t limit) {
    const int64_t reach = static_cast<int64_t>(filter_.taps_ / 2) - 1;
    const int64_t end = base_ + static_cast<int64_t>(held_) - static_cast<int64_t>(filter_.taps_);
    if (filter_.exact_ && filter_.phases_ == 1 && filter_.step_ == 1) {
        // One rate to the same, only cut to a band: one row of coefficients for every output,
        // summed for many outputs at once rather than one output's taps at a time.
        const int64_t firstTap = static_cast<int64_t>(whole_) - reach;
        size_t most = capacity;
        if (limit - produced_ < most) most = static_cast<size_t>(limit - produced_);
        const size_t count =
            firstTap > end ? 0 : std::min(most, static_cast<size_t>(end - firstTap + 1));
        for (size_t c = 0; c < channels_; ++c) {
            LagSums(filter_.table_, filter_.taps_,
                    &history_[c * capacity_ + static_cast<size_t>(firstTap - base_)], count,
                    out[c] + offset);
        }
        whole_ += count;
        produced_ += count;
        return count;
    }
    // The position in locals, so that the loop keeps it in registers.
    uint64_t position = whole_;
    uint32_t phase = static_cast<uint32_t>(phase_);
    const uint32_t phases = static_cast<uint32_t>(filter_.phases_);
    const uint32_t stepPhases = static_cast<uint32_t>(filter_.stepPhases_);
    const uint64_t stepWhole = filter_.exact_ ? filter_.stepWhole_ : filter_.fixedStep_;
    size_t most = capacity;
    if (limit - produced_ < most) most = static_cast<size_t>(limit - produced_);
    size_t written = 0;
    for (; written < most; ++written) {
        uint64_t whole = position;
        uint32_t row = phase;
        uint32_t fraction = 0;
        if (!filter_.exact_) {
            // A 32.32 position: the whole part, then the phase and what lies between phases.
            whole = position >> 32;
            uint32_t below = static_cast<uint32_t>(position);
            static_assert(kInterpolatedPhases == 1 << 10, "the phase is the top ten bits");
            row = below >> 22;
            fraction = (below & 0x3FFFFFu) << 10;
        }
        // The history holds input samples base_ .. base_ + held_ - 1.
        int64_t firstTap = static_cast<int64_t>(whole) - reach;
        if (firstTap > end) break;
        OutputAt(static_cast<size_t>(firstTap - base_), row, fraction, out, offset + written);
        // No division per sample: 64-bit division is a library call on i386.
        position += stepWhole;
        if (filter_.exact_) {
            phase += stepPhases;
            if (phase >= phases) {
                phase -= phases;
                ++position;
            }
        }
    }
    whole_ = position;
    phase_ = phase;
    produced_ += written;
    return written;
}

size_t Resampler::Append(const float* const* in, size_t from, size_t count) {
    // Drops what no output needs any more, keeping the window's reach behind the next one.
    uint64_t whole = filter_.exact_ ? whole_ : whole_ >> 32;
    int64_t needed = static_cast<int64_t>(whole) - static_cast<int64_t>(filter_.taps_ / 2 - 1);
    size_t drop = 0;
    if (needed > base_) {
        drop = static_cast<size_t>(needed - base_);
        if (drop > held_) drop = held_;
    }
    size_t room = capacity_ - (held_ - drop);
    size_t taken = count < room ? count : room;
    for (size_t c = 0; c < channels_; ++c) {
        float* history = &history_[c * capacity_];
        if (drop > 0) std::memmove(history, history + drop, (held_ - drop) * sizeof(float));
        if (in == nullptr) {
            std::memset(history + held_ - drop, 0, taken * sizeof(float));
        } else {
            std::memcpy(history + held_ - drop, in[c] + from, taken * sizeof(float));
        }
    }
    held_ += taken - drop;
    base_ += static_cast<int64_t>(drop);
    return taken;
}

Resampled Resampler::Process(const float* const* in, size_t inFrames, float* const* out,
                             size_t outFrames) {
    Resampled done;
    if (in == nullptr || inFrames == 0 || ended_) {
        ended_ = true;
        done.outputFrames = Drain(out, outFrames);
        return done;
    }
    while (done.outputFrames < outFrames) {
        size_t made = Produce(out, done.outputFrames, outFrames - done.outputFrames, UINT64_MAX);
        done.outputFrames += made;
        if (done.inputFrames == inFrames) break;
        size_t took = Append(in, done.inputFrames, inFrames - done.inputFrames);
        done.inputFrames += took;
        if (took == 0 && made == 0) break;  // cannot happen: a full history makes output
    }
    taken_ += done.inputFrames;
    return done;
}

size_t Resampler::Drain(float* const* out, size_t capacity) {
    const uint64_t owed = filter_.OutputFrames(taken_);
    size_t written = 0;
    while (written < capacity && produced_ < owed) {
        size_t made = Produce(out, written, capacity - written, owed);
        written += made;
        // The silence after the last sample, as much as the window reaches.
        if (made == 0 || written < capacity) Append(nullptr, 0, filter_.taps_);
    }
    return written;
}

}  // namespace tool
