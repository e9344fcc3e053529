#include "compare/response_fit.h"

#include <algorithm>
#include <cmath>

#include "compare/aligned_stream.h"
#include "signal/fir_fit.h"
#include "signal/long_fir_fit.h"

namespace tool {
namespace {

// The gain is given where music has most of its energy, and a test tone usually stands.
constexpr double kGainHz = 1000;
// The response is given only within the band both are compared in, and where SENT has energy
// no more than 40 dB below its strongest point: elsewhere the fit has nothing to go by.
constexpr double kComparedBand = 0.9;
constexpr double kLeastBandPower = 1e-4;

double Db(double gain) {
    return 20 * std::log10(std::max(1e-12, gain));
}

}  // namespace

Filters FitResponses(Recording& sent, Recording& received, Comparison& result) {
    const size_t channels = result.channels.size();
    // First a short fit, whose sums are exact: a bit-exact copy, a gain, a polarity and a
    // smooth response it takes whole.
    std::vector<FirFit> shortFits(channels);
    for (const Segment& segment : result.segments) {
        AlignedStream stream = StreamOf(sent, received, result, segment);
        stream.Run([&](const Planar& s, const Planar& r, size_t frames, size_t margin) {
            for (size_t j = 0; j < channels; ++j) shortFits[j].Add(s[j], r[j], frames, margin);
        });
        for (FirFit& fit : shortFits) fit.EndStream();
    }
    Filters shortFilters;
    for (const FirFit& fit : shortFits) shortFilters.push_back(fit.Solve());
    // Then a long one to what the short one leaves: a high-pass's tail, a band edge. Its sums
    // are nearly exact, and the error is a small part of something small.
    std::vector<LongFirFit> longFits(channels);
    std::vector<double> left;
    const size_t half = FirFit::kHalf;
    for (const Segment& segment : result.segments) {
        AlignedStream stream = StreamOf(sent, received, result, segment);
        stream.Run([&](const Planar& s, const Planar& r, size_t frames, size_t margin) {
            for (size_t j = 0; j < channels; ++j) {
                left.resize(frames);
                const std::vector<double>& taps = shortFilters[j];
                for (size_t t = 0; t < frames; ++t) {
                    double y = 0;
                    for (size_t k = 0; k < taps.size(); ++k)
                        y += taps[k] * s[j][margin + t + half - k];
                    left[t] = r[j][t] - y;
                }
                longFits[j].Add(s[j], left, frames, margin);
            }
        });
    }
    Filters filters;
    for (size_t j = 0; j < channels; ++j) {
        filters.push_back(longFits[j].Solve());
        for (size_t k = 0; k < FirFit::kTaps; ++k) {
            filters[j][LongFirFit::kHalf - half + k] += shortFilters[j][k];
        }
        // Polarity and gain from the short filter, which is smooth: the long one follows SENT's
        // spectrum where it has energy and wanders a little between its lines, where 1 kHz
        // may fall.
        ChannelMatch& match = result.channels[j];
        double dc = 0;
        for (double tap : shortFilters[j]) dc += tap;
        match.inverted = dc < 0;
        match.gainDb = Db(FirFit::Response(shortFilters[j], kGainHz / sent.Rate()));
        std::vector<double> cycles;
        for (double hz : kThirdOctaveHz) {
            if (hz > kComparedBand * std::min(sent.Rate(), received.Rate()) / 2) break;
            cycles.push_back(hz / sent.Rate());
        }
        const std::vector<double> power = longFits[j].SentPower(cycles);
        const double most = power.empty() ? 0 : *std::max_element(power.begin(), power.end());
        for (size_t b = 0; b < cycles.size(); ++b) {
            if (power[b] <= kLeastBandPower * most) continue;
            match.response.push_back(
                {kThirdOctaveHz[b], Db(FirFit::Response(filters[j], cycles[b]))});
        }
    }
    return filters;
}

}  // namespace tool
