#include "compare/align_and_fit.h"

#include <algorithm>
#include <cmath>

#include "compare/channel_map.h"
#include "compare/drift_refinement.h"
#include "compare/response_fit.h"
#include "util/text_format.h"

namespace tool {
namespace {

// A drift that moves the latency no more than this over the whole file is checked against none.
constexpr double kMostDoubtedDriftSamples = 16;
// SENT left out at either end by less than this is within the latency's own uncertainty.
constexpr double kEndMarginSeconds = 0.01;
// The drift the fitted pair still shows is taken out while it moves either end by more than this
// many samples, a few times at most: each step is a line through the timing error's first-order
// effect, which holds the better the smaller the error.
constexpr double kLeastTimingError = 0.005;
constexpr int kMostRefinements = 6;
// A pair on one clock is given a drift that moves its latency by 0.1 sample over the file and
// leaves half as much of RECEIVED.
constexpr double kLeastOneClockMove = 0.1;
constexpr double kClearlyLess = 0.5;
// The track's drift and the one the first search lined its stretch up along are weighed against
// each other where they move the latency over the file a sample apart or more.
constexpr double kLeastDriftsApartSamples = 1;
// The segments cut to the SENT frames RECEIVED covers; false when it covers none.
bool Overlap(Recording& sent, Recording& received, const LatencyTrack& track, Comparison& result) {
    const double ratio = received.Rate() / sent.Rate();
    const double step = ratio * (1 + track.drift);
    for (Segment segment : track.segments) {
        const double first = std::ceil(-segment.latency / step);
        const double last = (static_cast<double>(received.Frames()) - 1 - segment.latency) / step;
        segment.first =
            std::max<int64_t>(segment.first, static_cast<int64_t>(std::max(0.0, first)));
        segment.end = std::min<int64_t>(segment.end, static_cast<int64_t>(std::floor(last)) + 1);
        if (segment.end > segment.first) result.segments.push_back(segment);
    }
    if (result.segments.empty()) {
        result.problem = "RECEIVED ends before SENT's first sample would stand in it";
        return false;
    }
    const Segment& firstSegment = result.segments.front();
    const Segment& lastSegment = result.segments.back();
    result.aligned = true;
    result.latencySamples = firstSegment.latency;
    result.latencyMs = 1000 * firstSegment.latency / received.Rate();
    result.driftPpm = track.drift * 1e6;
    result.wanderSamples = track.wanderSamples;
    result.track = track.perSecond;
    result.timeline = track.jumps;
    result.latencyEndMs =
        1000 * (lastSegment.latency + static_cast<double>(sent.Frames()) * ratio * track.drift) /
        received.Rate();
    for (const Segment& segment : result.segments) {
        result.comparedSeconds += static_cast<double>(segment.end - segment.first) / sent.Rate();
    }
    result.firstFrame = firstSegment.first;
    result.endFrame = lastSegment.end;
    result.drift = track.drift;
    return true;
}

// Whether SENT has sound within frames [first, end), read a block at a time.
bool SoundIn(Recording& sent, int64_t first, int64_t end) {
    constexpr size_t kBlock = 1 << 16;
    Planar block;
    for (int64_t at = first; at < end; at += static_cast<int64_t>(kBlock)) {
        const size_t count = static_cast<size_t>(std::min<int64_t>(kBlock, end - at));
        sent.Read(at, count, block);
        for (const std::vector<double>& channel : block) {
            for (size_t t = 0; t < count; ++t) {
                if (std::fabs(channel[t]) > kSoundLevel) return true;
            }
        }
    }
    return false;
}

// The seconds of SENT with sound before and after what RECEIVED covers.
void MissingEnds(Recording& sent, Comparison& result) {
    const int64_t frames = static_cast<int64_t>(sent.Frames());
    const int64_t margin = static_cast<int64_t>(kEndMarginSeconds * sent.Rate());
    if (result.firstFrame > margin && SoundIn(sent, 0, result.firstFrame)) {
        result.missingStartSeconds = static_cast<double>(result.firstFrame) / sent.Rate();
    }
    if (frames - result.endFrame > margin && SoundIn(sent, result.endFrame, frames)) {
        result.missingEndSeconds = static_cast<double>(frames - result.endFrame) / sent.Rate();
    }
}

// `unaligned`, with `fitted`'s channel map (and the SENT channels it found alike) and decisions,
// and no response.
Comparison Unfitted(const Comparison& unaligned, const Comparison& fitted) {
    Comparison c = unaligned;
    c.channels = fitted.channels;
    for (ChannelMatch& match : c.channels) match.response.clear();
    c.channelMap = fitted.channelMap;
    c.alike = fitted.alike;
    c.decisions = fitted.decisions;
    return c;
}

// Whether the drift the fitted pair still shows moves the latency over the file by less than it
// may be off: for a pair taken to run on one clock, at first, by less than a drift must move it.
bool NothingToTakeOut(const DriftLeft& now, double reach, bool oneClock, int step) {
    return std::fabs(now.slope) * reach < kLeastTimingError ||
           (oneClock && step == 0 && std::fabs(now.slope) * 2 * reach < kLeastOneClockMove);
}

// The timing error a step takes out. Where the filter takes part of the timing error as phase (a
// sequence of notes, each its own pitch), each step takes the same share of what is left, and
// what is left is the step times q / (1 - q): taken at once.
double TimingErrorToTake(double slope, double lastSlope, int step) {
    const double q = step > 0 ? slope / lastSlope : 0;
    if (q > 0 && q < 1) return slope / std::max(0.25, 1 - q);
    return slope;
}

// `track` with a timing error of `slope` samples per frame taken out about SENT's frame `pivot`.
void TakeOutTimingError(Recording& sent, Recording& received, double slope, double pivot,
                        LatencyTrack& track) {
    const double step = received.Rate() / sent.Rate() * (1 + track.drift);
    for (Segment& segment : track.segments) segment.latency += step * slope * pivot;
    track.drift = (1 + track.drift) * (1 - slope) - 1;
}

// Up to kMostRefinements times, the drift the fitted pair still shows (compare/drift_refinement.h)
// taken out of the track and the pair fitted again, kept where the fit then leaves less of
// RECEIVED.
void RefineDrift(Recording& sent, Recording& received, const Comparison& unaligned,
                 LatencyTrack track, Comparison& result, Filters& filters,
                 const CompareSettings& settings) {
    DriftLeft now = MeasureDriftLeft(sent, received, filters, result);
    const double first = now.left;
    const bool oneClock = track.drift == 0;
    Comparison best = result;
    Filters bestFilters = filters;
    const double reach = static_cast<double>(result.endFrame - result.firstFrame) / 2;
    double lastSlope = 0;
    for (int k = 0; k < kMostRefinements; ++k) {
        if (NothingToTakeOut(now, reach, oneClock, k)) {
            best.decisions.push_back(
                {"drift refinement", Printed("the drift left moves either end by %.4f samples: "
                                             "none taken out",
                                             now.slope * reach)});
            break;
        }
        const double slope = TimingErrorToTake(now.slope, lastSlope, k);
        lastSlope = now.slope;
        const LatencyTrack before = track;
        TakeOutTimingError(sent, received, slope, now.pivot, track);
        Comparison again = Unfitted(unaligned, best);
        if (!Overlap(sent, received, track, again)) break;
        MissingEnds(sent, again);
        Filters refit = FitResponses(sent, received, again, settings.progress);
        const DriftLeft next = MeasureDriftLeft(sent, received, refit, again);
        const bool better = next.left < now.left;
        best.decisions.push_back(
            {"drift refinement",
             Printed("a timing error of %.3g samples per frame: a drift of %+.4f ppm leaves "
                     "%.3g of RECEIVED, against %.3g before%s",
                     slope, track.drift * 1e6, next.left, now.left, better ? "" : ": undone")});
        if (!better) {
            if (slope == now.slope) break;
            track = before;  // taken too far at once: the plain step next
            lastSlope = 0;
            continue;
        }
        again.decisions = best.decisions;
        best = again;
        bestFilters = refit;
        now = next;
    }
    // From one clock, the drift is kept only where it explains RECEIVED clearly better: a
    // codec's error leaves a little slope of its own.
    if (oneClock && now.left >= kClearlyLess * first) {
        result.decisions = best.decisions;
        if (now.left < first) {
            result.decisions.push_back(
                {"drift refinement", "less than half as much left as on one clock: one clock"});
        }
        return;
    }
    result = best;
    filters = bestFilters;
}

// `track` along `drift` instead of its own, each segment's middle where it stood.
LatencyTrack AlongDrift(const LatencyTrack& track, double ratio, double drift) {
    LatencyTrack along = track;
    for (Segment& segment : along.segments) {
        segment.latency +=
            ratio * (track.drift - drift) * static_cast<double>(segment.first + segment.end) / 2;
    }
    along.drift = drift;
    return along;
}

// Where the track's line stands off the drift the first search's stretch lined up along, the
// pair lined up along the search's drift instead where a short fit explains RECEIVED clearly
// better so. A channel that delays each tone of a sequence by its own phase bends the track's
// line, as its blocks each stand at their tone's delay; the stretch's joint search lines all its
// tones up at once. Over a long file the track's line is the surer, and the fit says so.
void TakeSearchedDriftWhereBetter(Recording& sent, Recording& received, const Comparison& unaligned,
                                  LatencyTrack& track, Comparison& aligned) {
    // Drifts the search cannot tell from the track's, or that move the latency over the file by
    // less than a sample, the refinement takes out.
    const double apart = std::fabs(track.searchedDrift - track.drift);
    if (apart <= track.searchedDriftStep ||
        apart * static_cast<double>(sent.Frames()) < kLeastDriftsApartSamples) {
        return;
    }
    LatencyTrack searched = AlongDrift(track, received.Rate() / sent.Rate(), track.searchedDrift);
    Comparison along = unaligned;
    if (!Overlap(sent, received, searched, along)) return;
    const double leftSearched = ShortFitLeft(sent, received, along);
    const double leftTrack = ShortFitLeft(sent, received, aligned);
    const bool taken = leftSearched < kClearlyLess * leftTrack;
    if (taken) {
        along.decisions = aligned.decisions;
        aligned = along;
        track = searched;
    }
    aligned.decisions.push_back(
        {"searched drift",
         Printed("the short fit leaves %.3g of RECEIVED along the search's drift of %+.4f ppm "
                 "and %.3g along the track's: %s",
                 leftSearched, track.searchedDrift * 1e6, leftTrack,
                 taken ? "the search's" : "the track's")});
}

}  // namespace

bool AlignAndFit(Recording& sent, Recording& received, const CompareSettings& settings,
                 const Comparison& unaligned, LatencyTrack& track, Comparison& result,
                 Filters& filters) {
    Comparison aligned = unaligned;
    if (!Overlap(sent, received, track, aligned)) {
        result = aligned;
        return false;
    }
    if (track.searchedDriftStep > 0)
        TakeSearchedDriftWhereBetter(sent, received, unaligned, track, aligned);
    const double moved = std::fabs(track.drift) * static_cast<double>(sent.Frames());
    if (track.drift != 0 && moved <= kMostDoubtedDriftSamples) {
        // A small drift may be the channel's own: a filter delays each note by its phase there,
        // and the track's slope follows the notes. Both ends on one clock is taken where it
        // explains RECEIVED better.
        LatencyTrack steady = AlongDrift(track, received.Rate() / sent.Rate(), 0);
        Comparison oneClock = unaligned;
        if (Overlap(sent, received, steady, oneClock)) {
            const double leftOne = ShortFitLeft(sent, received, oneClock);
            const double leftDrift = ShortFitLeft(sent, received, aligned);
            const bool one = leftOne < leftDrift;
            if (one) {
                aligned = oneClock;
                track = steady;
            }
            aligned.decisions.push_back(
                {"one clock", Printed("the short fit leaves %.3g of RECEIVED on one clock and %.3g "
                                      "along the drift: %s",
                                      leftOne, leftDrift, one ? "one clock" : "the drift")});
        }
    }
    result = aligned;
    MissingEnds(sent, result);
    MapChannels(sent, received, result);
    for (const MapStretch& stretch : result.channelMap) {
        result.decisions.push_back(
            {"channel map", Printed("RECEIVED %u carries SENT %u from %.1f s to %.1f s at a "
                                    "correlation of %.3f",
                                    stretch.received, stretch.sent, stretch.startSeconds,
                                    stretch.endSeconds, stretch.correlation)});
    }
    filters = FitResponses(sent, received, result, settings.progress);
    RefineDrift(sent, received, unaligned, track, result, filters, settings);
    return true;
}

}  // namespace tool
