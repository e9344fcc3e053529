#include "compare/latency_track.h"

#include <algorithm>
#include <cmath>

#include "compare/repeat_period.h"
#include "compare/track_anchor.h"
#include "compare/track_follower.h"
#include "util/arithmetic.h"
#include "util/text_format.h"

namespace tool {
namespace {

// A block of SENT placed at a time, in seconds.
constexpr double kBlockSeconds = 0.04;
// A track shorter than this gives no drift.
constexpr double kLeastDriftSeconds = 1;
// Points left off the line's last fit beyond this.
constexpr double kOutlier = 0.5;
// A track whose line stays this close to no drift and a whole number of samples of delay is
// taken as that: on a synchronous bus both ends run on one clock, and the residual of a copy is
// then nothing rather than what resampling by a hundredth of a sample leaves.
constexpr double kSnapSamples = 0.05;

// SENT frames that, at RECEIVED's rate, make a whole number of its samples, and at least
// `least` of them; 0 where the rates stand in no ratio of small numbers.
int64_t WholeAtRate(double ratio, double least) {
    constexpr int64_t kLargestDenominator = 1000;
    for (int64_t q = 1; q <= kLargestDenominator; ++q) {
        const double p = ratio * static_cast<double>(q);
        if (std::fabs(p - std::round(p)) < 1e-9) {
            return (static_cast<int64_t>(std::ceil(least / ratio)) + q - 1) / q * q;
        }
    }
    return 0;
}

}  // namespace

ChannelMatch TrackedPair(const Placement& placement) {
    return BestMatch(placement.channels);
}

TrackFollower::TrackFollower(Recording& sent, Recording& received, const CompareSettings& settings,
                             const Placement& placement, const Filter* through)
    : sent_(sent),
      received_(received),
      settings_(settings),
      placement_(placement),
      ratio_(received.Rate() / sent.Rate()),
      block_(static_cast<size_t>(kBlockSeconds * sent.Rate())) {
    const ChannelMatch strongest = TrackedPair(placement);
    sentChannel_ = strongest.sent - 1;
    receivedChannel_ = strongest.received - 1;
    sign_ = strongest.inverted ? -1 : 1;
    if (through) {
        const size_t reach = std::max(through->centre, through->taps.size() - 1 - through->centre);
        throughMargin_ = WholeAtRate(ratio_, static_cast<double>(reach) + 1);
        if (throughMargin_ > 0) {
            through_.emplace(through->taps, through->centre);
            sign_ = 1;  // the filter's own
        }
    }
}

LatencyTrack TrackFollower::Run() {
    const auto frames = static_cast<int64_t>(sent_.Frames());
    LatencyTrack track;
    track.anchored = Follow(frames);
    LevelLines lines;
    lines.levels = GroupLevels(track.anchored);
    track.placed = points_;
    if (lines.levels[0].size() < kLeastSegmentPoints) {
        track.segments.push_back({0, static_cast<int64_t>(sent_.Frames()), placement_.latency});
        return track;
    }
    JoinCloseLevels(lines);
    const double strayed = LeaveOutStrays(lines);
    ChooseSlope(lines, strayed, track.anchored);
    track.drift = lines.step / ratio_ - 1;
    track.wanderSamples = lines.Wander();
    PerSecond(lines.levels, track);
    AddSegments(lines, frames, track);
    SnapToOneClock(sent_, received_, track);
    return track;
}

bool TrackFollower::Follow(int64_t frames) {
    Track(nullptr, 0, frames, points_);
    Line line;
    double walk = 0;
    if (!placement_.ambiguous || !Walked(points_, line, walk)) return false;
    // Followed once more, each block near the line that lines them all up, where one lag does.
    const AnchoredLine anchored = Anchor(points_, line, walk, kAnchorSeconds * received_.Rate());
    if (!anchored.unique || anchored.mean <= LinedUp(points_, Straight(points_))) return false;
    line.intercept += anchored.offset;
    if (anchored.inverted) sign_ = -sign_;
    const bool again = TrackAgain(line, 0, frames, points_);
    if (!again && anchored.inverted) sign_ = -sign_;
    return again;
}

std::vector<std::vector<TrackFollower::Point>> TrackFollower::GroupLevels(bool anchored) {
    std::vector<std::vector<Point>> levels = Levels();
    if (!anchored) {
        for (std::vector<Point>& level : levels) AnchorLevel(level);
    }
    // A SENT that repeats itself steps by its periods as a block after another is placed a
    // period off; where it does not, two placements the first search found alike are the two
    // sides of a jump.
    const bool repeats = placement_.ambiguous && !anchored &&
                         RepeatPeriod(sent_, sentChannel_, FirstSound(sent_), LastSound(sent_)) > 0;
    if (repeats || levels.size() <= 1) {
        // One line through every point.
        std::vector<Point> all;
        for (const auto& level : levels) all.insert(all.end(), level.begin(), level.end());
        levels = {all};
    }
    return levels;
}

void TrackFollower::JoinCloseLevels(LevelLines& lines) const {
    std::vector<std::vector<Point>>& levels = lines.levels;
    lines.Refit();
    // Levels whose lines stand closer than a jump are one: a tone's phase, not a stretch lost or
    // played again.
    for (size_t k = 0; k + 1 < levels.size();) {
        if (std::fabs(lines.intercepts[k + 1] - lines.intercepts[k]) < kLeastJumpFrames * ratio_) {
            levels[k].insert(levels[k].end(), levels[k + 1].begin(), levels[k + 1].end());
            levels.erase(levels.begin() + static_cast<long>(k) + 1);
            lines.Refit();
            k = 0;
        } else {
            ++k;
        }
    }
}

double TrackFollower::LeaveOutStrays(LevelLines& lines) const {
    std::vector<double> offs;
    for (size_t k = 0; k < lines.levels.size(); ++k) {
        std::vector<Point> kept;
        for (const Point& p : lines.levels[k]) {
            const double off = std::fabs(p.position - lines.intercepts[k] - lines.step * p.sent);
            offs.push_back(off);
            if (off < kOutlier) {
                kept.push_back(p);
            }
        }
        if (kept.size() >= kLeastSegmentPoints) lines.levels[k] = kept;
    }
    lines.Refit();
    return offs.empty() ? 0 : Median(offs);
}

void TrackFollower::ChooseSlope(LevelLines& lines, double strayed, bool anchored) const {
    const double span = lines.levels.back().back().sent - lines.levels.front().front().sent;
    if (span < kLeastDriftSeconds * sent_.Rate()) {
        // Too short a track for a slope: its noise would pass for a drift.
        lines.SlopeAt(ratio_);
        // Where the track has no step, the first search's placement, over 4 s at once, is the
        // finer.
        if (lines.levels.size() == 1 && !anchored) lines.intercepts[0] = placement_.latency;
    } else if (std::fabs(lines.step - ratio_) * span < lines.Wander()) {
        // A slope that moves the line less over the whole track than the points stray from it
        // is theirs, not a clock's: a filter delays each tone of a sequence by its own phase.
        lines.SlopeAt(ratio_);
    } else {
        // A clock moves the latency within every sound as it does between them; a line whose
        // slope the blocks of one sound do not share comes from the steps between sounds: each
        // tone of a sequence placed to the period nearest the last one's. Only where half the
        // points or more strayed from the line further than a block is placed: a clock's track
        // lies on its line to a few hundredths of a sample, whatever its length, and the few
        // blocks that straddle two tones a few samples at most.
        double local = 0, spread = 0;
        if (strayed > kDeparture && LocalSlope(points_, local, spread) &&
            std::fabs(lines.step - local) > kSlopeDisagreement * spread + 1 / span) {
            lines.SlopeAt(std::fabs(local - ratio_) <= kSlopeDisagreement * spread ? ratio_
                                                                                   : local);
        }
    }
}

void SnapToOneClock(Recording& sent, Recording& received, LatencyTrack& track) {
    if (sent.Rate() != received.Rate()) return;
    const double frames = static_cast<double>(sent.Frames());
    if (std::fabs(track.drift) * frames >= kSnapSamples) return;
    for (const Segment& segment : track.segments) {
        if (std::fabs(segment.latency - std::round(segment.latency)) >= kSnapSamples) return;
    }
    track.drift = 0;
    for (Segment& segment : track.segments) segment.latency = std::round(segment.latency);
}

LatencyTrack FollowLatency(Recording& sent, Recording& received, const CompareSettings& settings,
                           const Placement& placement, const Filter* through) {
    LatencyTrack track = TrackFollower(sent, received, settings, placement, through).Run();
    track.searchedDrift = placement.drift;
    track.searchedDriftStep = placement.driftStep;
    return track;
}

LatencyTrack FollowPlacement(Recording& sent, Recording& received, const CompareSettings& settings,
                             Placement& placement, std::vector<Decision>& decisions) {
    LatencyTrack track = FollowLatency(sent, received, settings, placement);
    // A track too short to give a drift of its own bears nothing out, nor refutes it: on noise
    // through the telephone band no block is placed at all.
    const double span =
        track.placed.empty() ? 0 : track.placed.back().sent - track.placed.front().sent;
    if (placement.atOneClock.empty() || span < kLeastDriftSeconds * sent.Rate() ||
        std::fabs(track.drift - placement.drift) <= placement.driftDoubt) {
        return track;
    }
    // Of the two tracks, the one that lies on its line: a clock's does, to a fraction of a
    // sample, and one led along the tones' delays walks from tone to tone.
    const Placement& oneClock = placement.atOneClock[0];
    LatencyTrack again = FollowLatency(sent, received, settings, oneClock);
    const bool taken = again.wanderSamples < track.wanderSamples;
    decisions.push_back(
        {"latency search",
         Printed("the track's drift of %+.1f ppm does not bear out the stretch's %+.1f ppm: "
                 "followed from its place at one clock, RECEIVED's %.2f, it is %.3f samples from "
                 "its line against %.3f: %s",
                 track.drift * 1e6, placement.drift * 1e6, oneClock.latency, again.wanderSamples,
                 track.wanderSamples, taken ? "taken" : "the first kept")});
    if (!taken) return track;
    placement = Placement(oneClock);
    return again;
}

}  // namespace tool
