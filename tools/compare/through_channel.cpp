#include "compare/through_channel.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "compare/latency_track.h"
#include "compare/response_fit.h"
#include "signal/band_limit.h"
#include "signal/fft.h"
#include "signal/fir_fit.h"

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

// The second of `aligned`'s segments, among those with sound, where SENT is broadest; the
// longest segment's middle where none has a whole second.
Segment BroadestSecond(Recording& sent, const Comparison& aligned, uint32_t channel) {
    const auto frames = static_cast<int64_t>(kWindowSeconds * sent.Rate());
    const std::vector<TrackPoint>& heard = aligned.track;
    const double every =
        std::max(1.0, static_cast<double>(heard.size()) / static_cast<double>(kMostCandidates));
    Segment best{};
    double broadest = -1e300;
    for (double k = 0; k < static_cast<double>(heard.size()); k += every) {
        const auto first =
            static_cast<int64_t>(heard[static_cast<size_t>(k)].seconds * sent.Rate());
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

}  // namespace

std::optional<ChannelThrough> ChannelFilterToFollow(Recording& sent, Recording& received,
                                                    const Comparison& aligned,
                                                    const Placement& placement) {
    const ChannelMatch pair = TrackedPair(placement);
    size_t j = 0;
    while (j < aligned.channels.size() && (aligned.channels[j].received != pair.received ||
                                           aligned.channels[j].sent != pair.sent)) {
        ++j;
    }
    if (j == aligned.channels.size() || aligned.segments.empty()) return {};
    const Segment window = BroadestSecond(sent, aligned, pair.sent - 1);
    Comparison second = aligned;
    second.segments = {window};
    second.comparedSeconds = static_cast<double>(window.end - window.first) / sent.Rate();
    for (ChannelMatch& match : second.channels) match.response.clear();
    const Filter fitted = FitResponses(sent, received, second)[j];
    if (fitted.taps.size() <= FirFit::kTaps) return {};
    const std::vector<double> limited = BandLimited(fitted.taps, kBandFrom, kBandTo);
    size_t peak = 0;
    for (size_t k = 0; k < limited.size(); ++k) {
        if (std::fabs(limited[k]) > std::fabs(limited[peak])) peak = k;
    }
    ChannelThrough through;
    through.filter = {std::vector<double>(limited.size(), 0.0), fitted.centre};
    for (size_t k = 0; k < limited.size(); ++k) {
        const auto from = static_cast<int64_t>(k + peak) - static_cast<int64_t>(fitted.centre);
        if (from >= 0 && from < static_cast<int64_t>(limited.size())) {
            through.filter.taps[k] = limited[static_cast<size_t>(from)];
        }
    }
    // Where the window's line, moved by the peak, puts the first search's frame, less that frame
    // on one clock: the track follows from there.
    const double ratio = received.Rate() / sent.Rate();
    through.latency = window.latency + ratio * aligned.drift * placement.locatedAt +
                      (static_cast<double>(peak) - static_cast<double>(fitted.centre));
    through.fromSeconds = static_cast<double>(window.first) / sent.Rate();
    return through;
}

}  // namespace tool
