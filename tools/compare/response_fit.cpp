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

// What the fits read of the aligned pair: SENT's stretches, and how many seconds they hold.
struct FitReading {
    Recording& sent;
    Recording& received;
    const Comparison& result;
    const std::vector<Segment> stretches;
    const double seconds;
    const ProgressSink& progress;
};

double SecondsOf(const std::vector<Segment>& stretches, double rate) {
    double read = 0;
    for (const Segment& stretch : stretches) {
        read += static_cast<double>(stretch.end - stretch.first) / rate;
    }
    return read;
}

// The short fit's sums, and SENT's spectrum from blocks spread over what the fit reads: no more
// of them than kSpectrumSeconds hold, as each costs a transform or two.
void FitShort(const FitReading& reading, std::vector<FirFit>& shortFits,
              std::vector<LongFirFit>& spectra) {
    const size_t channels = shortFits.size();
    const uint64_t every =
        std::max<uint64_t>(1, static_cast<uint64_t>(reading.seconds / kSpectrumSeconds));
    uint64_t blocks = 0;
    PassProgress fitting(reading.progress, "fitting the response",
                         reading.seconds * reading.sent.Rate());
    for (const Segment& segment : reading.stretches) {
        AlignedStream stream = StreamOf(reading.sent, reading.received, reading.result, segment);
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
}

// Each channel's short filter; `anyLeft` says whether one leaves enough of RECEIVED for a long
// one to be fitted.
Filters ShortFilters(const std::vector<FirFit>& shortFits, bool& anyLeft) {
    Filters filters;
    anyLeft = false;
    for (size_t j = 0; j < shortFits.size(); ++j) {
        filters.push_back({shortFits[j].Solve(), FirFit::kHalf});
        anyLeft = anyLeft || shortFits[j].Unexplained(filters[j].taps) > kLeftForLong;
    }
    return filters;
}

// Polarity and gain from the short filter, which is smooth: the long one follows SENT's
// spectrum where it has energy and wanders a little between its lines, where 1 kHz may fall;
// the gain is the whole filter's once that is fitted, where SENT has energy at 1 kHz.
void SetPolarityAndGain(const Filters& filters, double rate, Comparison& result) {
    for (size_t j = 0; j < filters.size(); ++j) {
        ChannelMatch& match = result.channels[j];
        double dc = 0;
        for (double tap : filters[j].taps) dc += tap;
        match.inverted = dc < 0;
        match.gainDb = Db(FirFit::Response(filters[j].taps, kGainHz / rate));
    }
}

// The long fit's sums, to what the short `filters` leave of RECEIVED. Over what the short fit
// read: a long file's steady response is told from a minute of it, and the drift's refinement
// fits the pair again at each of its steps.
std::vector<LongFirFit> FitLong(const FitReading& reading, const Filters& filters) {
    const size_t channels = filters.size();
    std::vector<LongFirFit> fits(channels);
    PassProgress longFitting(reading.progress, "fitting a long response",
                             reading.seconds * reading.sent.Rate());
    std::vector<BlockFilter> through;
    for (const Filter& filter : filters) through.emplace_back(filter.taps, filter.centre);
    std::vector<double> left;
    for (const Segment& segment : reading.stretches) {
        AlignedStream stream = StreamOf(reading.sent, reading.received, reading.result, segment);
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
    return fits;
}

// Each long filter that explains enough, with its short one added in, in place of the short.
void TakeLongFilters(const std::vector<LongFirFit>& fits, Filters& filters) {
    for (size_t j = 0; j < fits.size(); ++j) {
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

// Each channel's response at the third-octave points within the band compared where SENT has
// energy, from `spectra`, and its gain at 1 kHz where that is one of them.
void FillResponses(const std::vector<LongFirFit>& spectra, const Filters& filters, double sentRate,
                   double receivedRate, Comparison& result) {
    std::vector<double> cycles;
    for (double hz : kThirdOctaveHz) {
        if (hz > kComparedBand * std::min(sentRate, receivedRate) / 2) break;
        cycles.push_back(hz / sentRate);
    }
    for (size_t j = 0; j < filters.size(); ++j) {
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
    // reads.
    std::vector<FirFit> shortFits(channels);
    std::vector<LongFirFit> spectra(channels);
    std::vector<Segment> stretches = Without(FitStretches(result, sent.Rate()), leftOut);
    const double read = SecondsOf(stretches, sent.Rate());
    const FitReading reading{sent, received, result, std::move(stretches), read, progress};
    FitShort(reading, shortFits, spectra);
    bool anyLeft = false;
    Filters filters = ShortFilters(shortFits, anyLeft);
    SetPolarityAndGain(filters, sent.Rate(), result);
    // Then a long one to what the short one leaves: a high-pass's tail, a band edge. Where the
    // short one leaves next to nothing (a copy, a gain, a delay), the long one has nothing to add.
    if (anyLeft) {
        const std::vector<LongFirFit> fits = FitLong(reading, filters);
        spectra = fits;
        TakeLongFilters(fits, filters);
    }
    FillResponses(spectra, filters, sent.Rate(), received.Rate(), result);
    return filters;
}

}  // namespace tool
