#include "compare/comparison.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "compare/channel_map.h"
#include "compare/drift_refinement.h"
#include "compare/dropout_edges.h"
#include "compare/latency_search.h"
#include "compare/latency_track.h"
#include "compare/period_edges.h"
#include "compare/residual_judge.h"
#include "compare/response_fit.h"
#include "compare/slip_finder.h"
#include "compare/standing_out.h"
#include "compare/through_channel.h"
#include "util/text_format.h"

namespace tool {
namespace {

// Beyond these the comparison is refused: more channels, a higher rate, a longer reach than its
// memory and its arithmetic are sized for.
constexpr uint32_t kMostJudgedChannels = 64;
constexpr double kHighestJudgedRate = 768000;
constexpr double kLongestReach = 2147483648.0;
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
// A pair whose fit leaves no more than this of RECEIVED (-60 dB) is followed once only: what is
// left is the resamplers' and the noise's, as where the long filter is not fitted.
constexpr double kLeftAlready = 1e-6;

Comparison Refused(const std::string& why) {
    Comparison result;
    result.problem = why;
    return result;
}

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

// Silence put into RECEIVED's timeline is a dropout where it stands, in every channel: what a
// stream that runs dry between two files leaves.
void GapsAsDropouts(Recording& sent, Comparison& result) {
    std::vector<TimelineJump> kept;
    for (const TimelineJump& jump : result.timeline) {
        if (jump.kind != "gap") {
            kept.push_back(jump);
            continue;
        }
        for (const ChannelMatch& match : result.channels) {
            result.dropouts.push_back(
                {jump.startMs, 1000 * jump.frames / sent.Rate(), match.received, "dropout"});
        }
    }
    result.timeline = kept;
    std::stable_sort(result.dropouts.begin(), result.dropouts.end(),
                     [](const Span& a, const Span& b) { return a.startMs < b.startMs; });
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
        // A pair taken to run on one clock is given a drift only where it moves the latency
        // over the file by more than it may be off.
        if (std::fabs(now.slope) * reach < kLeastTimingError ||
            (oneClock && k == 0 && std::fabs(now.slope) * 2 * reach < kLeastOneClockMove)) {
            best.decisions.push_back(
                {"drift refinement", Printed("the drift left moves either end by %.4f samples: "
                                             "none taken out",
                                             now.slope * reach)});
            break;
        }
        // Where the filter takes part of the timing error as phase (a sequence of notes, each
        // its own pitch), each step takes the same share of what is left, and what is left is
        // the step times q / (1 - q): taken at once.
        double slope = now.slope;
        const double q = k > 0 ? now.slope / lastSlope : 0;
        if (q > 0 && q < 1) slope /= std::max(0.25, 1 - q);
        lastSlope = now.slope;
        const LatencyTrack before = track;
        const double step = received.Rate() / sent.Rate() * (1 + track.drift);
        for (Segment& segment : track.segments) segment.latency += step * slope * now.pivot;
        track.drift = (1 + track.drift) * (1 - slope) - 1;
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

// `unaligned` lined up along `track` (on one clock where that explains RECEIVED better than a
// small drift), its channels mapped along the file, fitted and its drift refined: `result`, with
// `filters` fitted to it. False, with `result` saying why, where RECEIVED covers none of SENT.
bool AlignAndFit(Recording& sent, Recording& received, const CompareSettings& settings,
                 const Comparison& unaligned, LatencyTrack& track, Comparison& result,
                 Filters& filters) {
    Comparison aligned = unaligned;
    if (!Overlap(sent, received, track, aligned)) {
        result = aligned;
        return false;
    }
    const double moved = std::fabs(track.drift) * static_cast<double>(sent.Frames());
    if (track.drift != 0 && moved <= kMostDoubtedDriftSamples) {
        // A small drift may be the channel's own: a filter delays each note by its phase there,
        // and the track's slope follows the notes. Both ends on one clock is taken where it
        // explains RECEIVED better.
        LatencyTrack steady = track;
        const double ratio = received.Rate() / sent.Rate();
        for (Segment& segment : steady.segments) {
            segment.latency +=
                ratio * track.drift * static_cast<double>(segment.first + segment.end) / 2;
        }
        steady.drift = 0;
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

// Where the channel filters more than a short filter tells, the track followed again through
// its filter, and the pair lined up along that instead where it leaves less of RECEIVED.
void FollowThroughChannel(Recording& sent, Recording& received, const CompareSettings& settings,
                          const Placement& placement, const Comparison& unaligned,
                          LatencyTrack& track, Comparison& result, Filters& filters) {
    // Where the fitted pair leaves next to nothing, there is nothing to follow again for.
    const double before = MeasureDriftLeft(sent, received, filters, result).left;
    if (before <= kLeftAlready) return;
    const std::optional<ChannelThrough> around =
        ChannelFilterToFollow(sent, received, result, placement, track.placed.size());
    if (!around) return;
    Placement moved = placement;
    moved.latency = around->latency;
    LatencyTrack again = FollowLatency(sent, received, settings, moved, &around->filter);
    Comparison start = unaligned;
    start.decisions = result.decisions;
    Comparison through;
    Filters refit;
    if (!AlignAndFit(sent, received, settings, start, again, through, refit)) return;
    const double now = MeasureDriftLeft(sent, received, refit, through).left;
    const bool kept = now < before;
    (kept ? through : result)
        .decisions.push_back(
            {"through the channel",
             Printed("followed again through the filter fitted from %.1f s: a drift of %+.4f "
                     "ppm, %zu segments, %zu jumps, leaving %.3g of RECEIVED against %.3g%s",
                     around->fromSeconds, again.drift * 1e6, again.segments.size(),
                     again.jumps.size(), now, before, kept ? "" : ": the first track kept")});
    if (!kept) return;
    result = through;
    filters = refit;
    track = again;
}

}  // namespace

AlignedStream StreamOf(Recording& sent, Recording& received, const Comparison& c,
                       const Segment& segment) {
    AlignedStream::Mapping mapping;
    for (const ChannelMatch& match : c.channels) mapping.push_back(match.sent - 1);
    return AlignedStream(sent, received, mapping, segment.latency, c.drift, segment.first,
                         segment.end);
}

Comparison Compare(Recording& sent, Recording& received, const CompareSettings& settings) {
    // What the comparison can judge in the memory it has.
    for (const auto& [name, file] : {std::pair<const char*, Recording*>{"SENT", &sent},
                                     std::pair<const char*, Recording*>{"RECEIVED", &received}}) {
        if (file->Channels() > kMostJudgedChannels) {
            return Refused(Printed("%s has %u channels: compare judges at most %u", name,
                                   file->Channels(), kMostJudgedChannels));
        }
        if (file->Rate() > kHighestJudgedRate) {
            return Refused(Printed("%s runs at %s: compare judges up to %s", name,
                                   Hz(file->Rate()).c_str(), Hz(kHighestJudgedRate).c_str()));
        }
    }
    if (settings.maxLatency * received.Rate() > kLongestReach) {
        return Refused(
            Printed("--max-latency %g s is %s samples at RECEIVED's rate: compare "
                    "searches at most 2^31",
                    settings.maxLatency,
                    Grouped(static_cast<unsigned long long>(settings.maxLatency * received.Rate()))
                        .c_str()));
    }
    if (sent.Frames() == 0) return Refused("SENT holds no samples");
    if (received.Frames() == 0) return Refused("RECEIVED holds no samples");
    const int64_t sound = FirstSound(sent);
    if (sound < 0) return Refused("SENT is silent: there is nothing to find in RECEIVED");
    if (FirstSound(received) < 0) return Refused("RECEIVED is silent: nothing arrived");
    if (settings.progress) settings.progress("searching for the latency", 0);
    Placement placement = SearchLatency(sent, received, settings, sound);
    if (settings.progress) settings.progress("searching for the latency", 1);
    Comparison result;
    result.channels = placement.channels;
    if (!placement.found) {
        result.problem = placement.problem;
        const double playedAt = RateReceivedPlaysAt(sent, received, settings, sound);
        if (playedAt > 0) {
            result.problem = Printed(
                "RECEIVED plays at another speed than its header says (about %s against %s Hz)",
                Grouped(static_cast<unsigned long long>(playedAt)).c_str(),
                Grouped(static_cast<unsigned long long>(received.Rate())).c_str());
        }
        return result;
    }
    result.decisions.push_back({"latency search", Described(placement)});
    LatencyTrack track = FollowPlacement(sent, received, settings, placement, result.decisions);
    result.channels = placement.channels;
    result.ambiguous = placement.ambiguous;
    result.alike = placement.alike;
    if (track.anchored) result.ambiguous = false;
    if (result.ambiguous) {
        const EdgePlacement edges =
            PlaceByEdges(sent, received, result.channels, track, settings.maxLatency);
        for (Segment& segment : track.segments) segment.latency += edges.shift;
        SnapToOneClock(sent, received, track);
        // Two placements as good, the track stepping from one to the other, are a jump of
        // RECEIVED's timeline within the first search, not a SENT that repeats itself.
        result.ambiguous = !edges.placed && track.segments.size() == 1;
        if (result.ambiguous && !edges.periodic && !placement.alternatives.empty()) {
            FollowAnotherPlacement(sent, received, settings, placement, result, track);
        }
    }
    result.decisions.push_back(
        {"latency track",
         Printed("a drift of %+.4f ppm, the track within %.3f samples of its line, "
                 "%zu segments, %zu jumps%s",
                 track.drift * 1e6, track.wanderSamples, track.segments.size(), track.jumps.size(),
                 track.anchored ? ", anchored" : "")});
    const Comparison unaligned = result;
    Filters filters;
    if (!AlignAndFit(sent, received, settings, unaligned, track, result, filters)) return result;
    FollowThroughChannel(sent, received, settings, placement, unaligned, track, result, filters);
    if (FindSlips(sent, received, filters, result, track, result.decisions)) {
        // Lined up again along the track cut at each slip.
        Comparison cut = unaligned;
        cut.decisions = result.decisions;
        Comparison again;
        Filters refit;
        if (AlignAndFit(sent, received, settings, cut, track, again, refit)) {
            result = again;
            filters = refit;
        }
    }
    const Comparison unjudged = result;
    std::vector<FrameRange> departed =
        JudgeResidual(sent, received, filters, result, settings.progress);
    if (!departed.empty()) {
        // Fitted to where RECEIVED carries SENT alone, and judged again with that fit.
        double seconds = 0;
        for (const FrameRange& range : departed) {
            seconds += static_cast<double>(range.end - range.first) / sent.Rate();
        }
        result = unjudged;
        result.decisions.push_back(
            {"residual judge", Printed("%zu stretches, %.3f s, where RECEIVED departs from SENT "
                                       "altogether: fitted again without them",
                                       departed.size(), seconds)});
        for (ChannelMatch& match : result.channels) match.response.clear();
        filters = FitResponses(sent, received, result, settings.progress, departed);
        const std::vector<FrameRange> again =
            JudgeResidual(sent, received, filters, result, settings.progress);
        departed.insert(departed.end(), again.begin(), again.end());
    }
    PlaceDropouts(sent, received, result);
    GapsAsDropouts(sent, result);
    KeepWhatStandsOut(sent, received, filters, departed, result);
    result.filters = filters;
    return result;
}

}  // namespace tool
