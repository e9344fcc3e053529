/*
 * Copies a short run of both recordings into memory along a trial alignment, then measures what a
 * filter leaves of RECEIVED there. StretchAlong builds the stretch; AddToFits feeds parts of it to
 * the channels' fits, which ShortFitResidual solves and applies, while ResidualThrough applies
 * ready filters. They share one layout: index kMargin in SENT goes with index 0 in RECEIVED.
 */
#include "compare/pair_stretch.h"

#include "compare/aligned_stream.h"
#include "signal/block_filter.h"

namespace tool {

PairStretch StretchAlong(Recording& sent, Recording& received, const Comparison& c, double latency,
                         double slope, int64_t first, int64_t end) {
    AlignedStream::Mapping mapping;
    for (const ChannelMatch& match : c.channels) mapping.push_back(match.sent - 1);
    // The slope counts RECEIVED samples per SENT frame, so the rates' ratio is divided out: at
    // equal rates a slope of 1.0001 is a drift of 0.0001.
    const double drift = slope / (received.Rate() / sent.Rate()) - 1;
    AlignedStream stream(sent, received, mapping, latency, drift, first, end);
    PairStretch stretch;
    stretch.first = first;
    stretch.sent.assign(c.channels.size(), {});
    stretch.received.assign(c.channels.size(), {});
    stream.Run([&](const Planar& s, const Planar& r, size_t frames, size_t margin) {
        for (size_t j = 0; j < s.size(); ++j) {
            std::vector<double>& out = stretch.sent[j];
            // Each block's SENT overlaps the last one's margins: only its own frames are added
            // after the first.
            const auto from =
                out.empty() ? s[j].begin() : s[j].begin() + static_cast<long>(2 * margin);
            // With a margin of 100 and blocks of 1000 frames, the first adds 1200 and the second
            // 1000: 2000 frames and the two outer margins.
            out.insert(out.end(), from, s[j].end());
            stretch.received[j].insert(stretch.received[j].end(), r[j].begin(),
                                       r[j].begin() + static_cast<long>(frames));
        }
    });
    return stretch;
}

void AddToFits(const PairStretch& stretch, int64_t from, int64_t to, std::vector<FirFit>& fits) {
    constexpr size_t kEdge = FirFit::kTaps;
    // The offset is unsigned and nothing is clamped: `from` and `to` must lie within the stretch.
    const auto at = static_cast<size_t>(from - stretch.first);
    const auto frames = static_cast<size_t>(to - from);
    std::vector<double> s, r;
    for (size_t j = 0; j < fits.size(); ++j) {
        // The fit also gets kEdge frames of SENT either side, out of the margin where the part
        // touches the stretch's ends, so kEdge may not exceed kMargin.
        const auto begin =
            stretch.sent[j].begin() + static_cast<long>(AlignedStream::kMargin + at - kEdge);
        s.assign(begin, begin + static_cast<long>(frames + 2 * kEdge));
        const auto own = stretch.received[j].begin() + static_cast<long>(at);
        r.assign(own, own + static_cast<long>(frames));
        fits[j].Add(s, r, frames, kEdge);
        fits[j].EndStream();
    }
}

std::vector<double> ShortFitResidual(const PairStretch& stretch, const std::vector<FirFit>& fits) {
    std::vector<double> residual(stretch.received[0].size(), 0.0);
    for (size_t j = 0; j < fits.size(); ++j) {
        const std::vector<double> taps = fits[j].Solve();
        // With this offset tap k weighs SENT's frame t + kHalf - k: tap kHalf falls on t itself,
        // the lower ones on later frames.
        const double* s = stretch.sent[j].data() + AlignedStream::kMargin + FirFit::kHalf;
        for (size_t t = 0; t < residual.size(); ++t) {
            double y = 0;
            for (size_t k = 0; k < FirFit::kTaps; ++k) {
                y += taps[k] * s[static_cast<long>(t) - static_cast<long>(k)];
            }
            const double e = stretch.received[j][t] - y;
            residual[t] += e * e;
        }
    }
    return residual;
}

std::vector<double> ResidualThrough(const PairStretch& stretch, const Filters& filters) {
    std::vector<double> residual(stretch.received[0].size(), 0.0), out;
    for (size_t j = 0; j < filters.size(); ++j) {
        BlockFilter filter(filters[j].taps, filters[j].centre);
        // Given the margin, the filter can draw on SENT beyond both ends of the stretch, and
        // out[t] stands beside RECEIVED's frame t.
        filter.Apply(stretch.sent[j], residual.size(), AlignedStream::kMargin, out);
        for (size_t t = 0; t < residual.size(); ++t) {
            const double e = stretch.received[j][t] - out[t];
            residual[t] += e * e;
        }
    }
    return residual;
}

}  // namespace tool
