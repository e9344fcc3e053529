#include "compare/response_fit.h"

#include <algorithm>
#include <cmath>

#include "compare/aligned_stream.h"
#include "signal/fir_fit.h"

namespace tool {
namespace {

// The gain is given where music has most of its energy, and a test tone usually stands.
constexpr double kGainHz = 1000;
// The response is given only within the band both are compared in.
constexpr double kComparedBand = 0.9;

double Db(double gain) {
    return 20 * std::log10(std::max(1e-12, gain));
}

}  // namespace

Filters FitResponses(Recording& sent, Recording& received, Comparison& result) {
    std::vector<FirFit> fits(result.channels.size());
    for (const Segment& segment : result.segments) {
        AlignedStream stream = StreamOf(sent, received, result, segment);
        stream.Run([&](const Planar& s, const Planar& r, size_t frames, size_t margin) {
            for (size_t j = 0; j < fits.size(); ++j) fits[j].Add(s[j], r[j], frames, margin);
        });
    }
    Filters filters;
    for (size_t j = 0; j < fits.size(); ++j) {
        filters.push_back(fits[j].Solve());
        ChannelMatch& match = result.channels[j];
        double dc = 0;
        for (double tap : filters[j]) dc += tap;
        match.inverted = dc < 0;
        match.gainDb = Db(FirFit::Response(filters[j], kGainHz / sent.Rate()));
        for (double hz : kBandHz) {
            if (hz > kComparedBand * std::min(sent.Rate(), received.Rate()) / 2) break;
            match.bandGainsDb.push_back(Db(FirFit::Response(filters[j], hz / sent.Rate())));
        }
    }
    return filters;
}

}  // namespace tool
