#include "compare/response_fit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "compare/aligned_stream.h"
#include "signal/block_filter.h"
#include "signal/fir_fit.h"
#include "signal/long_fir_fit.h"

namespace tool {
namespace {

// The gain is given where music has most of its energy, and a test tone usually stands.
constexpr double kGainHz = 1000;
// The response is given only within the band both are compared in, and where SENT has energy
// no more than 60 dB below its strongest point: elsewhere the fit has nothing to go by.
constexpr double kComparedBand = 0.9;
constexpr double kLeastBandPower = 1e-6;
// The long filter is fitted only where the short one leaves more than this of RECEIVED (-60 dB):
// below, what is left is the resamplers' and the noise's, and is judged as it is.
constexpr double kLeftForLong = 1e-6;
// Nor is it kept where it explains less than half of what the short one leaves.
constexpr double kLeastExplained = 0.5;
// SENT's spectrum is measured over about this much of the file.
constexpr double kSpectrumSeconds = 10;

// A long file's short fit reads this many seconds of it, spread over it where SENT has sound:
// a steady response is told as well from a minute as from an hour. A file up to twice
// as long is read whole.
constexpr double kFitSeconds = 60;

double Db(double gain) {
    return 20 * std::log10(std::max(1e-12, gain));
}

// The stretches without SENT's frames in `leftOut`, which is in order.
std::vector<Segment> Without(const std::vector<Segment>& stretches,
                             const std::vector<FrameRange>& leftOut) {
    if (leftOut.empty()) return stretches;
    std::vector<Segment> kept;
    for (const Segment& stretch : stretches) {
        Segment rest = stretch;
        for (const FrameRange& out : leftOut) {
            if (out.end <= rest.first || out.first >= rest.end) continue;
            if (out.first > rest.first) {
                Segment before = rest;
                before.end = out.first;
                kept.push_back(before);
            }
            rest.first = std::min(rest.end, out.end);
        }
        if (rest.end > rest.first) kept.push_back(rest);
    }
    return kept;
}

}  // namespace

// The stretches of the segments the short fit reads: every segment whole, or of a long file
// kFitSeconds of the seconds where the latency track placed SENT, one in every so many.
std::vector<Segment> FitStretches(const Comparison& result, double rate) {
    const std::vector<TrackPoint>& heard = result.track;
    if (result.comparedSeconds <= 2 * kFitSeconds ||
        static_cast<double>(heard.size()) <= kFitSeconds) {
        return result.segments;
    }
    const double every = static_cast<double>(heard.size()) / kFitSeconds;
    std::vector<Segment> stretches;
    for (double k = 0; k < static_cast<double>(heard.size()); k += every) {
        const double second = heard[static_cast<size_t>(k)].seconds;
        const auto from = static_cast<int64_t>(second * rate);
        const auto to = static_cast<int64_t>((second + 1) * rate);
        for (const Segment& segment : result.segments) {
            Segment stretch = segment;
            stretch.first = std::max(segment.first, from);
            stretch.end = std::min(segment.end, to);
            if (stretch.end > stretch.first) stretches.push_back(stretch);
        }
    }
    return stretches;
}

double ShortFitLeft(Recording& sent, Recording& received, const Comparison& result) {
    const size_t channels = result.channels.size();
    std::vector<FirFit> fits(channels);
    for (const Segment& segment : FitStretches(result, sent.Rate())) {
        AlignedStream stream = StreamOf(sent, received, result, segment);
        stream.Run([&](const Planar& s, const Planar& r, size_t frames, size_t margin) {
            for (size_t j = 0; j < channels; ++j) fits[j].Add(s[j], r[j], frames, margin);
        });
        for (FirFit& fit : fits) fit.EndStream();
    }
    double left = 0, all = 0;
    for (const FirFit& fit : fits) {
        left += fit.Unexplained(fit.Solve()) * fit.ReceivedEnergy();
        all += fit.ReceivedEnergy();
    }
    return all > 0 ? left / all : 0;
}

Filters FitResponses(Recording& sent, Recording& received, Comparison& result,
                     const ProgressSink& progress, const std::vector<FrameRange>& leftOut) {
    const size_t channels = result.channels.size();
    // First a short fit, whose sums are exact: a bit-exact copy, a gain, a polarity and a
    // smooth response it takes whole; of a long file, from a part of it. SENT's spectrum, which
    // says where the response can be told, comes with it, from blocks spread over what the fit
    // reads: no more of them than kSpectrumSeconds hold, as each costs a transform or two.
    std::vector<FirFit> shortFits(channels);
    std::vector<LongFirFit> spectra(channels);
    const std::vector<Segment> stretches = Without(FitStretches(result, sent.Rate()), leftOut);
    double read = 0;
    for (const Segment& stretch : stretches) {
        read += static_cast<double>(stretch.end - stretch.first) / sent.Rate();
    }
    // One block in `every`.
    const uint64_t every = std::max<uint64_t>(1, static_cast<uint64_t>(read / kSpectrumSeconds));
    uint64_t blocks = 0;
    PassProgress fitting(progress, "fitting the response", read * sent.Rate());
    for (const Segment& segment : stretches) {
        AlignedStream stream = StreamOf(sent, received, result, segment);
        stream.Run([&](const Planar& s, const Planar& r, size_t frames, size_t margin) {
            const bool spectrum = blocks++ % every == 0;
            for (size_t j = 0; j < channels; ++j) {
                shortFits[j].Add(s[j], r[j], frames, margin);
                if (spectrum) spectra[j].AddSent(s[j], frames, margin);
            }
            fitting.Add(frames);
        });
        for (FirFit& fit : shortFits) fit.EndStream();
    }
    Filters filters;
    bool anyLeft = false;
    for (size_t j = 0; j < channels; ++j) {
        filters.push_back({shortFits[j].Solve(), FirFit::kHalf});
        anyLeft = anyLeft || shortFits[j].Unexplained(filters[j].taps) > kLeftForLong;
    }
    // Polarity and gain from the short filter, which is smooth: the long one follows SENT's
    // spectrum where it has energy and wanders a little between its lines, where 1 kHz may fall;
    // the gain is the whole filter's below, where SENT has energy at 1 kHz.
    for (size_t j = 0; j < channels; ++j) {
        ChannelMatch& match = result.channels[j];
        double dc = 0;
        for (double tap : filters[j].taps) dc += tap;
        match.inverted = dc < 0;
        match.gainDb = Db(FirFit::Response(filters[j].taps, kGainHz / sent.Rate()));
    }
    // Then a long one to what the short one leaves: a high-pass's tail, a band edge. Where the
    // short one leaves next to nothing (a copy, a gain, a delay), the long one has nothing to add.
    if (anyLeft) {
        std::vector<LongFirFit> fits(channels);
        // Over what the short fit read: a long file's steady response is told from a minute of
        // it, and the drift's refinement fits the pair again at each of its steps.
        PassProgress longFitting(progress, "fitting a long response", read * sent.Rate());
        std::vector<BlockFilter> through;
        for (const Filter& filter : filters) through.emplace_back(filter.taps, filter.centre);
        std::vector<double> left;
        for (const Segment& segment : stretches) {
            AlignedStream stream = StreamOf(sent, received, result, segment);
            stream.Run([&](const Planar& s, const Planar& r, size_t frames, size_t margin) {
                for (size_t j = 0; j < channels; ++j) {
                    through[j].Apply(s[j], frames, margin, left);
                    for (size_t t = 0; t < frames; ++t) left[t] = r[j][t] - left[t];
                    fits[j].AddSent(s[j], frames, margin);
                    fits[j].AddTarget(s[j], left, frames, margin);
                }
                longFitting.Add(frames);
            });
            for (LongFirFit& fit : fits) fit.EndStream();
        }
        spectra = fits;
        for (size_t j = 0; j < channels; ++j) {
            std::vector<double> taps = fits[j].Solve();
            // What a short filter leaves of a steady channel, the long one takes most of; what
            // it leaves of damage, noise or a codec's varying error, it takes little of, and
            // fitted to that its taps would only smear SENT a little around every sound.
            if (fits[j].Explained(taps) < kLeastExplained) continue;
            const Filter& before = filters[j];
            for (size_t k = 0; k < before.taps.size(); ++k) {
                taps[LongFirFit::kCentre - before.centre + k] += before.taps[k];
            }
            filters[j] = {std::move(taps), LongFirFit::kCentre};
        }
    }
    std::vector<double> cycles;
    for (double hz : kThirdOctaveHz) {
        if (hz > kComparedBand * std::min(sent.Rate(), received.Rate()) / 2) break;
        cycles.push_back(hz / sent.Rate());
    }
    for (size_t j = 0; j < channels; ++j) {
        const std::vector<double> power = spectra[j].SentPower(cycles);
        const double most = power.empty() ? 0 : *std::max_element(power.begin(), power.end());
        for (size_t b = 0; b < cycles.size(); ++b) {
            if (power[b] <= kLeastBandPower * most) continue;
            const double gainDb = Db(FirFit::Response(filters[j].taps, cycles[b]));
            result.channels[j].response.push_back({kThirdOctaveHz[b], gainDb});
            // Where SENT has energy at 1 kHz, the gain there is the whole filter's.
            if (kThirdOctaveHz[b] == kGainHz) result.channels[j].gainDb = gainDb;
        }
    }
    return filters;
}

}  // namespace tool
