#include "compare/comparison.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "compare/align_and_fit.h"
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
// A pair whose fit leaves no more than this of RECEIVED (-60 dB) is followed once only: what is
// left is the resamplers' and the noise's, as where the long filter is not fitted.
constexpr double kLeftAlready = 1e-6;

Comparison Refused(const std::string& why) {
    Comparison result;
    result.problem = why;
    return result;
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

// Why the comparison cannot judge the pair in the memory it has, if it cannot: more channels, a
// higher rate, a longer reach than its memory and its arithmetic are sized for, or no samples.
std::optional<std::string> WhyRefused(Recording& sent, Recording& received,
                                      const CompareSettings& settings) {
    for (const auto& [name, file] : {std::pair<const char*, Recording*>{"SENT", &sent},
                                     std::pair<const char*, Recording*>{"RECEIVED", &received}}) {
        if (file->Channels() > kMostJudgedChannels) {
            return Printed("%s has %u channels: compare judges at most %u", name, file->Channels(),
                           kMostJudgedChannels);
        }
        if (file->Rate() > kHighestJudgedRate) {
            return Printed("%s runs at %s: compare judges up to %s", name, Hz(file->Rate()).c_str(),
                           Hz(kHighestJudgedRate).c_str());
        }
    }
    if (settings.maxLatency * received.Rate() > kLongestReach) {
        return Printed(
            "--max-latency %g s is %s samples at RECEIVED's rate: compare searches at most 2^31",
            settings.maxLatency,
            Grouped(static_cast<unsigned long long>(settings.maxLatency * received.Rate()))
                .c_str());
    }
    if (sent.Frames() == 0) return std::string("SENT holds no samples");
    if (received.Frames() == 0) return std::string("RECEIVED holds no samples");
    return std::nullopt;
}

// Where the search placed SENT nowhere: why, or that RECEIVED plays at another speed than its
// header says, where it is found at another rate.
Comparison NotFound(Recording& sent, Recording& received, const CompareSettings& settings,
                    int64_t sound, const Placement& placement) {
    Comparison result;
    result.channels = placement.channels;
    result.problem = placement.problem;
    const double playedAt = RateReceivedPlaysAt(sent, received, settings, sound);
    if (playedAt > 0) {
        result.problem =
            Printed("RECEIVED plays at another speed than its header says (about %s against %s Hz)",
                    Grouped(static_cast<unsigned long long>(playedAt)).c_str(),
                    Grouped(static_cast<unsigned long long>(received.Rate())).c_str());
    }
    return result;
}

// The latency followed from where the search placed SENT, into `result` with its channels and the
// decisions so far; where two placements were as good, settled by the edges of what repeats.
LatencyTrack FollowedTrack(Recording& sent, Recording& received, const CompareSettings& settings,
                           Placement& placement, Comparison& result) {
    result.channels = placement.channels;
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
    return track;
}

// Where stretches were lost or played again, the pair lined up again along the track cut at each.
void LineUpAgainAtSlips(Recording& sent, Recording& received, const CompareSettings& settings,
                        const Comparison& unaligned, LatencyTrack& track, Comparison& result,
                        Filters& filters) {
    if (!FindSlips(sent, received, filters, result, track, result.decisions)) return;
    Comparison cut = unaligned;
    cut.decisions = result.decisions;
    Comparison again;
    Filters refit;
    if (AlignAndFit(sent, received, settings, cut, track, again, refit)) {
        result = again;
        filters = refit;
    }
}

// The residual judged; where RECEIVED departs from SENT altogether somewhere, fitted again to where
// it carries SENT alone and judged again with that fit. The stretches it departed over.
std::vector<FrameRange> Judged(Recording& sent, Recording& received,
                               const CompareSettings& settings, Comparison& result,
                               Filters& filters) {
    const Comparison unjudged = result;
    std::vector<FrameRange> departed =
        JudgeResidual(sent, received, filters, result, settings.progress);
    if (departed.empty()) return departed;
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
    return departed;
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
    if (const std::optional<std::string> why = WhyRefused(sent, received, settings)) {
        return Refused(*why);
    }
    const int64_t sound = FirstSound(sent);
    if (sound < 0) return Refused("SENT is silent: there is nothing to find in RECEIVED");
    if (FirstSound(received) < 0) return Refused("RECEIVED is silent: nothing arrived");
    if (settings.progress) settings.progress("searching for the latency", 0);
    Placement placement = SearchLatency(sent, received, settings, sound);
    if (settings.progress) settings.progress("searching for the latency", 1);
    if (!placement.found) return NotFound(sent, received, settings, sound, placement);
    Comparison result;
    LatencyTrack track = FollowedTrack(sent, received, settings, placement, result);
    const Comparison unaligned = result;
    Filters filters;
    if (!AlignAndFit(sent, received, settings, unaligned, track, result, filters)) return result;
    FollowThroughChannel(sent, received, settings, placement, unaligned, track, result, filters);
    LineUpAgainAtSlips(sent, received, settings, unaligned, track, result, filters);
    const std::vector<FrameRange> departed = Judged(sent, received, settings, result, filters);
    PlaceDropouts(sent, received, result);
    GapsAsDropouts(sent, result);
    KeepWhatStandsOut(sent, received, filters, departed, result);
    result.filters = filters;
    return result;
}

}  // namespace tool
