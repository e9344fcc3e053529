// A short stretch of the pair held whole, SENT lined up along an alignment of the caller's
// choosing rather than the comparison's: how a pass tries out another alignment in one place,
// and what a short filter fitted to part of it, or the pair's own filters, leave of RECEIVED.
#pragma once

#include <cstdint>
#include <vector>

#include "compare/comparison.h"
#include "compare/recording.h"
#include "compare/residual_judge.h"
#include "signal/fir_fit.h"

namespace tool {

// SENT frames [first, first + received's length): each RECEIVED channel of the comparison and
// the SENT channel it carries, SENT with AlignedStream::kMargin frames either side.
struct PairStretch {
    int64_t first = 0;
    Planar sent;
    Planar received;
};

// SENT's frames [first, end), its frame t at RECEIVED's `latency + t * slope`, beside RECEIVED.
PairStretch StretchAlong(Recording& sent, Recording& received, const Comparison& c, double latency,
                         double slope, int64_t first, int64_t end);

// SENT frames [from, to) of `stretch` added to each channel's fit, as a stream of their own.
void AddToFits(const PairStretch& stretch, int64_t from, int64_t to, std::vector<FirFit>& fits);

// The residual's energy at each frame of `stretch`, summed over the channels, through each fit's
// taps, or through `filters`.
std::vector<double> ShortFitResidual(const PairStretch& stretch, const std::vector<FirFit>& fits);
std::vector<double> ResidualThrough(const PairStretch& stretch, const Filters& filters);

}  // namespace tool
