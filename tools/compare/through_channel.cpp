#include "compare/through_channel.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "compare/latency_track.h"
#include "compare/response_fit.h"
#include "signal/band_limit.h"
#include "signal/fft.h"
#include "signal/fir_fit.h"
#include "signal/long_fir_fit.h"

namespace tool {
namespace {

constexpr double kWindowSeconds = 1;
// Of a long file, at most this many of its seconds with sound are weighed.
constexpr size_t kMostCandidates = 32;
// SENT's spectrum over a second, from transforms this long.
constexpr size_t kSpectrumFrames = 8192;
// A third-octave band this far below SENT's whole power counts as empty.
constexpr double kEmptyBand = 1e-9;
// A second's fit is told within the band the aligned stream's interpolator passes: beyond, where
// SENT lined up between samples has next to no energy, its taps grow as large as the response's
// own, and the largest of them would not be the response's peak.
constexpr double kBandFrom = 0.8;
constexpr double kBandTo = 0.9;

// Of a pair whose first track placed fewer blocks than this, the drift is read from the
// channel's filter fitted over kPeakSeconds at two places kPeaksApartSeconds apart.
constexpr size_t kLeastPlaced = 10;
constexpr double kPeakSeconds = 0.25;
constexpr double kPeaksApartSeconds = 2;
constexpr size_t kCentre = LongFirFit::kCentre;

// How evenly SENT's `channel` spreads its power over the third-octave bands from the lowest to
// 0.8 of the Nyquist frequency over the second from `first`: the mean of each band's log share.
// A tone scores lowest, noise highest.
double Broadness(Recording& sent, uint32_t channel, int64_t first, size_t frames) {
    std::vector<double> x;
    sent.ReadChannel(first, frames, channel, x);
    const double pi = std::acos(-1.0);
    std::vector<double> power(kSpectrumFrames / 2 + 1, 0.0);
    std::vector<std::complex<double>> work(kSpectrumFrames);
    for (size_t at = 0; at + kSpectrumFrames <= x.size(); at += kSpectrumFrames / 2) {
        for (size_t t = 0; t < kSpectrumFrames; ++t) {
            const double w = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(t) /
                                                  static_cast<double>(kSpectrumFrames));
            work[t] = w * x[at + t];
        }
        Fft(work, false);
        for (size_t b = 0; b < power.size(); ++b) power[b] += std::norm(work[b]);
    }
    double all = 0;
    for (double p : power) all += p;
    if (all <= 0) return -1e300;
    const double binHz = sent.Rate() / static_cast<double>(kSpectrumFrames);
    double score = 0;
    size_t bands = 0;
    for (double hz : kThirdOctaveHz) {
        if (hz > kBandFrom * sent.Rate() / 2) break;
        const auto low = static_cast<size_t>(hz / std::cbrt(std::sqrt(2.0)) / binHz);
        const auto high = static_cast<size_t>(hz * std::cbrt(std::sqrt(2.0)) / binHz);
        double band = 0;
        for (size_t b = std::max<size_t>(1, low); b <= high && b < power.size(); ++b) {
            band += power[b];
        }
        score += std::log10(std::max(band / all, kEmptyBand));
        ++bands;
    }
    return bands > 0 ? score / static_cast<double>(bands) : -1e300;
}

// The second of `aligned`'s segments, among those the track placed SENT in (or, where it placed
// none, seconds spread over the segments), where SENT is broadest; the longest segment's middle
// where none has sound.
Segment BroadestSecond(Recording& sent, const Comparison& aligned, uint32_t channel) {
    const auto frames = static_cast<int64_t>(kWindowSeconds * sent.Rate());
    std::vector<int64_t> firsts;
    for (const TrackPoint& point : aligned.track) {
        firsts.push_back(static_cast<int64_t>(point.seconds * sent.Rate()));
    }
    if (firsts.empty()) {
        for (const Segment& segment : aligned.segments) {
            for (int64_t at = segment.first; at + frames <= segment.end; at += frames) {
                firsts.push_back(at);
            }
        }
    }
    const double every =
        std::max(1.0, static_cast<double>(firsts.size()) / static_cast<double>(kMostCandidates));
    Segment best{};
    double broadest = -1e300;
    for (double k = 0; k < static_cast<double>(firsts.size()); k += every) {
        const int64_t first = firsts[static_cast<size_t>(k)];
        for (const Segment& segment : aligned.segments) {
            if (first < segment.first || first + frames > segment.end) continue;
            const double score = Broadness(sent, channel, first, static_cast<size_t>(frames));
            if (score > broadest) {
                broadest = score;
                best = segment;
                best.first = first;
                best.end = first + frames;
            }
        }
    }
    if (broadest > -1e300) return best;
    best = *std::max_element(
        aligned.segments.begin(), aligned.segments.end(),
        [](const Segment& a, const Segment& b) { return a.end - a.first < b.end - b.first; });
    const int64_t middle = (best.first + best.end) / 2;
    best.first = std::max(best.first, middle - frames / 2);
    best.end = std::min(best.end, middle + frames / 2);
    return best;
}

// The long filter of `aligned`'s channel `j` fitted over `window` alone, rolled off above the
// band it can be told in; none where the short filter alone explains the pair there.
std::optional<std::vector<double>> FilterOver(Recording& sent, Recording& received,
                                              const Comparison& aligned, size_t j,
                                              const Segment& window) {
    Comparison part = aligned;
    part.segments = {window};
    part.comparedSeconds = static_cast<double>(window.end - window.first) / sent.Rate();
    for (ChannelMatch& match : part.channels) match.response.clear();
    const Filter fitted = FitResponses(sent, received, part)[j];
    if (fitted.taps.size() <= FirFit::kTaps) return {};
    return BandLimited(fitted.taps, kBandFrom, kBandTo);
}

size_t PeakOf(const std::vector<double>& taps) {
    size_t peak = 0;
    for (size_t k = 0; k < taps.size(); ++k) {
        if (std::fabs(taps[k]) > std::fabs(taps[peak])) peak = k;
    }
    return peak;
}

// Where the first track placed next to no block (a band-limited channel spreads each block's
// correlation over its band's delays), `along` given the drift its peaks tell: the filter fitted
// over a short stretch either side of where the first search placed SENT, each on that
// placement's one clock, its largest tap where the channel's delay stands there. Short, so that a
// drift of 1 000 ppm smears each little. False where either stretch tells none.
bool DriftFromTwoPeaks(Recording& sent, Recording& received, size_t j, double locatedAt,
                       Comparison& along) {
    const auto half = static_cast<int64_t>(kPeakSeconds * sent.Rate() / 2);
    const auto apart = static_cast<int64_t>(kPeaksApartSeconds * sent.Rate() / 2);
    const auto frames = static_cast<int64_t>(sent.Frames());
    const auto at = static_cast<int64_t>(locatedAt);
    const int64_t early = std::max<int64_t>(half, at - apart);
    const int64_t late = std::min<int64_t>(frames - half, at + apart);
    if (late - early < apart) return false;
    Segment line = along.segments.front();
    for (const Segment& segment : along.segments) {
        if (segment.first <= at && at < segment.end) line = segment;
    }
    double peaks[2];
    const int64_t middles[2] = {early, late};
    for (int k = 0; k < 2; ++k) {
        Segment window = line;
        window.first = middles[k] - half;
        window.end = middles[k] + half;
        const std::optional<std::vector<double>> fitted =
            FilterOver(sent, received, along, j, window);
        if (!fitted) return false;
        peaks[k] = static_cast<double>(PeakOf(*fitted)) - static_cast<double>(kCentre);
    }
    const double ratio = received.Rate() / sent.Rate();
    const double step = ratio * (1 + along.drift);
    const double drift = (1 + along.drift) * (1 + (peaks[1] - peaks[0]) /
                                                      (step * static_cast<double>(late - early))) -
                         1;
    // The line through the first peak at that drift.
    line.latency += peaks[0] + (step - ratio * (1 + drift)) * static_cast<double>(early);
    line.first = 0;
    line.end = frames;
    along.segments = {line};
    along.drift = drift;
    along.track.clear();
    return true;
}

}  // namespace

std::optional<ChannelThrough> ChannelFilterToFollow(Recording& sent, Recording& received,
                                                    const Comparison& aligned,
                                                    const Placement& placement,
                                                    size_t blocksPlaced) {
    const ChannelMatch pair = TrackedPair(placement);
    size_t j = 0;
    while (j < aligned.channels.size() && (aligned.channels[j].received != pair.received ||
                                           aligned.channels[j].sent != pair.sent)) {
        ++j;
    }
    if (j == aligned.channels.size() || aligned.segments.empty()) return {};
    // The alignments the second is fitted along: where the first track placed next to no
    // block, first the drift its peaks tell; then the fitted pair's own, refined.
    std::vector<Comparison> alignments;
    Comparison peaks = aligned;
    if (blocksPlaced < kLeastPlaced &&
        DriftFromTwoPeaks(sent, received, j, placement.locatedAt, peaks)) {
        alignments.push_back(peaks);
    }
    alignments.push_back(aligned);
    std::optional<std::vector<double>> fitted;
    Comparison along;
    Segment window{};
    for (const Comparison& alignment : alignments) {
        window = BroadestSecond(sent, alignment, pair.sent - 1);
        fitted = FilterOver(sent, received, alignment, j, window);
        along = alignment;
        if (fitted) break;
    }
    if (!fitted) return {};
    const size_t peak = PeakOf(*fitted);
    ChannelThrough through;
    through.filter = {std::vector<double>(fitted->size(), 0.0), LongFirFit::kCentre};
    for (size_t k = 0; k < fitted->size(); ++k) {
        const auto from = static_cast<int64_t>(k + peak) - static_cast<int64_t>(kCentre);
        if (from >= 0 && from < static_cast<int64_t>(fitted->size())) {
            through.filter.taps[k] = (*fitted)[static_cast<size_t>(from)];
        }
    }
    // Where the window's line, moved by the peak, puts the first search's frame, less that frame
    // on one clock: the track follows from there.
    const double ratio = received.Rate() / sent.Rate();
    through.latency = window.latency + ratio * along.drift * placement.locatedAt +
                      (static_cast<double>(peak) - static_cast<double>(kCentre));
    through.fromSeconds = static_cast<double>(window.first) / sent.Rate();
    return through;
}

}  // namespace tool
