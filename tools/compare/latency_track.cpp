#include "compare/latency_track.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "compare/correlation_peak.h"
#include "compare/repeat_period.h"
#include "compare/track_anchor.h"
#include "signal/fft.h"
#include "signal/lag_sums.h"
#include "util/arithmetic.h"

namespace tool {
namespace {

// A block of SENT placed at a time, in seconds.
constexpr double kBlockSeconds = 0.04;
// A block quieter than this mean square (-70 dBFS) places nothing.
constexpr double kLeastBlockEnergy = 1e-7;
// RECEIVED samples either side of the prediction searched, beyond what the drift allows.
constexpr double kNarrowReach = 6;
// Lags of correlation computed beyond the reach, so that the peak is placed between samples
// from both sides of it.
constexpr size_t kPlacingLags = 26;
// A block whose differences correlate below this with RECEIVED's does not place it there.
constexpr double kLeastCorrelation = 0.5;
// Where the narrow search fails, RECEIVED is searched this far either way for where the block
// went (a stretch lost or repeated: a few buffers), and where that fails too, this far at most;
// a placement found so is taken only when it is this well correlated and the second best stands
// this far below it.
constexpr double kNearReachSamples = 8192;
constexpr double kWideReachSeconds = 0.5;
constexpr double kLeastWideCorrelation = 0.6;
constexpr double kWideUniqueness = 0.85;
// A wide search that fails waits this many blocks, doubling each time, before the next.
constexpr int kFirstWideWait = 2;
constexpr int kLongestWideWait = 64;
// A point this many RECEIVED samples off the track's prediction departs from it; three in a row
// at a new level are a jump, a single one is an outlier.
constexpr double kDeparture = 1.5;
constexpr size_t kConfirming = 2;
// RECEIVED's stretch holds a block only where its energy is at least this part of the block's
// (-60 dB).
constexpr double kLeastHeard = 1e-6;
// A step smaller than this is no jump of RECEIVED's timeline but the channel's own: a filter
// delays each tone of a sequence by its phase at that tone, a few samples apart. It is wander.
constexpr double kLeastJumpFrames = 32;
// A track shorter than this gives no drift.
constexpr double kLeastDriftSeconds = 1;
// A line's slope this many times the local slopes' uncertainty from their median is not theirs;
// and the median is read from no fewer than this many pairs of neighbouring blocks.
constexpr double kSlopeDisagreement = 6;
constexpr size_t kLeastLocalSlopes = 10;
// A walked track is lined up again from at most this many of its blocks, over lags as far as it
// walked and at least this far: a first search the clock's drift smeared may be a few tones'
// periods off. The track so lined up is kept where it places this part of the blocks.
constexpr size_t kAnchorBlocks = 200;
constexpr double kAnchorSeconds = 0.05;
constexpr double kLeastAnchoredPart = 0.9;
// Points left off the line's last fit beyond this.
constexpr double kOutlier = 0.5;
// A segment with fewer points than this is part of a damaged stretch, not a level of its own.
constexpr size_t kLeastSegmentPoints = 3;
// Inserted RECEIVED below this RMS against the sound around it is a gap.
constexpr double kGapLevel = 0.03;
// A track whose line stays this close to no drift and a whole number of samples of delay is
// taken as that: on a synchronous bus both ends run on one clock, and the residual of a copy is
// then nothing rather than what resampling by a hundredth of a sample leaves.
constexpr double kSnapSamples = 0.05;
// RECEIVED's region the jump is looked for in: this much beyond the blocks either side of it.
constexpr double kSplitMarginSeconds = 0.005;

using Point = PlacedBlock;

// c[l] = sum of a[t] b[l + t] for the lags l in [from, to). In floats, four to a register: the
// sums' rounding, a few millionths of the peak, moves where it is placed between samples by as
// little.
void Correlate(const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to,
               std::vector<float>& sums, std::vector<double>& c) {
    if (to <= from) return;
    sums.resize(to - from);
    LagSums(a.data(), a.size(), b.data() + from, to - from, sums.data());
    for (size_t l = from; l < to; ++l) c[l] = sums[l - from];
}

// The first difference of x from its second sample on, in floats, for Correlate.
void FloatDifferences(const std::vector<double>& x, std::vector<float>& d) {
    d.resize(x.size() > 0 ? x.size() - 1 : 0);
    for (size_t i = 0; i + 1 < x.size(); ++i) d[i] = static_cast<float>(x[i + 1] - x[i]);
}

class Follower {
  public:
    Follower(Recording& sent, Recording& received, const CompareSettings& settings,
             const Placement& placement)
        : sent_(sent),
          received_(received),
          settings_(settings),
          placement_(placement),
          ratio_(received.Rate() / sent.Rate()),
          block_(static_cast<size_t>(kBlockSeconds * sent.Rate())) {
        const ChannelMatch& strongest =
            *std::max_element(placement.channels.begin(), placement.channels.end(),
                              [](const ChannelMatch& a, const ChannelMatch& b) {
                                  return a.correlation < b.correlation;
                              });
        sentChannel_ = strongest.sent - 1;
        receivedChannel_ = strongest.received - 1;
        sign_ = strongest.inverted ? -1 : 1;
    }

    LatencyTrack Run() {
        const auto frames = static_cast<int64_t>(sent_.Frames());
        Track(nullptr, 0, frames, points_);
        LatencyTrack track;
        Line line;
        double walk = 0;
        if (placement_.ambiguous && Walked(points_, line, walk)) {
            // Followed once more, each block near the line that lines them all up, where one
            // lag does.
            const AnchoredLine anchored = Anchor(points_, line, walk);
            if (anchored.unique) {
                line.intercept += anchored.offset;
                if (anchored.inverted) sign_ = -sign_;
                track.anchored = TrackAgain(line, 0, frames, points_);
                if (!track.anchored && anchored.inverted) sign_ = -sign_;
            }
        }
        std::vector<std::vector<Point>> levels = Levels();
        if (!track.anchored) {
            for (std::vector<Point>& level : levels) AnchorLevel(level);
        }
        // A SENT that repeats itself steps by its periods as a block after another is placed
        // a period off; where it does not, two placements the first search found alike are
        // the two sides of a jump.
        const bool repeats =
            placement_.ambiguous && !track.anchored &&
            RepeatPeriod(sent_, sentChannel_, FirstSound(sent_), LastSound(sent_)) > 0;
        if (repeats || levels.size() <= 1) {
            // One line through every point.
            std::vector<Point> all;
            for (const auto& level : levels) all.insert(all.end(), level.begin(), level.end());
            levels = {all};
        }
        track.placed = points_;
        if (levels[0].size() < kLeastSegmentPoints) {
            track.segments.push_back({0, static_cast<int64_t>(sent_.Frames()), placement_.latency});
            return track;
        }
        std::vector<double> intercepts;
        double step = Fit(levels, intercepts);
        // Levels whose lines stand closer than a jump are one: a tone's phase, not a stretch
        // lost or played again.
        for (size_t k = 0; k + 1 < levels.size();) {
            if (std::fabs(intercepts[k + 1] - intercepts[k]) < kLeastJumpFrames * ratio_) {
                levels[k].insert(levels[k].end(), levels[k + 1].begin(), levels[k + 1].end());
                levels.erase(levels.begin() + static_cast<long>(k) + 1);
                step = Fit(levels, intercepts);
                k = 0;
            } else {
                ++k;
            }
        }
        // The fit once more without the points far off it.
        double strayed = 0;
        for (size_t k = 0; k < levels.size(); ++k) {
            std::vector<Point> kept;
            for (const Point& p : levels[k]) {
                const double off = std::fabs(p.position - intercepts[k] - step * p.sent);
                strayed = std::max(strayed, off);
                if (off < kOutlier) {
                    kept.push_back(p);
                }
            }
            if (kept.size() >= kLeastSegmentPoints) levels[k] = kept;
        }
        step = Fit(levels, intercepts);
        const double span = levels.back().back().sent - levels.front().front().sent;
        // The line at a slope of its own: each level's mean offset from it.
        auto slopeAt = [&](double slope) {
            step = slope;
            for (size_t k = 0; k < levels.size(); ++k) {
                double sum = 0;
                for (const Point& p : levels[k]) sum += p.position - step * p.sent;
                intercepts[k] = sum / static_cast<double>(levels[k].size());
            }
        };
        auto noDrift = [&] { slopeAt(ratio_); };
        auto wander = [&] {
            double most = 0;
            for (size_t k = 0; k < levels.size(); ++k) {
                for (const Point& p : levels[k]) {
                    most = std::max(most, std::fabs(p.position - intercepts[k] - step * p.sent));
                }
            }
            return most;
        };
        if (span < kLeastDriftSeconds * sent_.Rate()) {
            // Too short a track for a slope: its noise would pass for a drift.
            noDrift();
            // Where the track has no step, the first search's placement, over 4 s at once, is
            // the finer.
            if (levels.size() == 1 && !track.anchored) intercepts[0] = placement_.latency;
        } else if (std::fabs(step - ratio_) * span < wander()) {
            // A slope that moves the line less over the whole track than the points stray from
            // it is theirs, not a clock's: a filter delays each tone of a sequence by its own
            // phase.
            noDrift();
        } else {
            // A clock moves the latency within every sound as it does between them; a line
            // whose slope the blocks of one sound do not share comes from the steps between
            // sounds: each tone of a sequence placed to the period nearest the last one's.
            // Only where the points strayed from the line further than a block is placed: a
            // clock's track lies on its line to a few hundredths of a sample, whatever its
            // length.
            double local = 0, spread = 0;
            if (strayed > kDeparture && LocalSlope(points_, local, spread) &&
                std::fabs(step - local) > kSlopeDisagreement * spread + 1 / span) {
                slopeAt(std::fabs(local - ratio_) <= kSlopeDisagreement * spread ? ratio_ : local);
            }
        }
        track.drift = step / ratio_ - 1;
        track.wanderSamples = wander();
        PerSecond(levels, track);
        // The segments, each from where RECEIVED's timeline jumped to it.
        int64_t first = 0;
        for (size_t k = 0; k + 1 < levels.size(); ++k) {
            const double from = levels[k].back().position;
            const double to = levels[k + 1].front().position;
            double split = Split(intercepts[k], intercepts[k + 1], step, from, to);
            const double shift = intercepts[k + 1] - intercepts[k];
            // Silence put in leaves as much residual with either alignment anywhere within it,
            // so the split may stand at its end: the gap is the silent stretch on either side.
            // The segment before ends where it begins, the one after starts where it ends.
            bool gap = false;
            if (shift > 0) {
                const double start = QuietestStart(split - shift, shift);
                gap = Silent(start, shift);
                if (gap) split = start;
            }
            const int64_t end = static_cast<int64_t>(std::floor((split - intercepts[k]) / step));
            track.segments.push_back({first, std::max(first, end), intercepts[k]});
            first = static_cast<int64_t>(
                std::ceil((split + (gap ? shift : 0) - intercepts[k + 1]) / step));
            const double sentAt = (split - intercepts[k]) / step;
            TimelineJump jump;
            jump.startMs = 1000 * sentAt / sent_.Rate();
            jump.frames = std::fabs(shift) / step;
            jump.kind = shift < 0 ? "skip" : gap ? "gap" : "repeat";
            track.jumps.push_back(jump);
        }
        track.segments.push_back({std::max<int64_t>(0, first), frames, intercepts.back()});
        SnapToOneClock(sent_, received_, track);
        return track;
    }

  private:
    // SENT's block from `first`, at RECEIVED's rate, with one frame before for the differences.
    std::vector<double> SentBlock(int64_t first) {
        if (sent_.Rate() == received_.Rate()) {
            std::vector<double> s;
            sent_.ReadChannel(first - 1, block_ + 1, sentChannel_, s);
            for (double& v : s) v *= sign_;
            return s;
        }
        Planar s = StretchAtRate(sent_, first - 1, block_ + 1, received_.Rate());
        for (double& v : s[sentChannel_]) v *= sign_;
        return std::move(s[sentChannel_]);
    }

    // The correlation of the block's differences with RECEIVED's, around `predicted` (where the
    // block's first frame stands) within `reach`; false when it is not placed there.
    bool Place(const std::vector<double>& s, double predicted, double reach, bool wide,
               double& position) {
        const std::vector<double> ds = Differences(s);
        // Correlation samples beyond the reach either way, that place the peak between two.
        const double padded = reach + kPlacingLags;
        const int64_t from = static_cast<int64_t>(std::floor(predicted - padded));
        const size_t span = ds.size() + static_cast<size_t>(2 * padded) + 2;
        received_.ReadChannel(from - 1, span + 1, receivedChannel_, r_);
        const std::vector<double> dr = Differences(r_);
        const size_t lags = span - ds.size() + 1;
        std::vector<double> c(lags, 0.0);
        // Near, only the lags searched at first, and those that place the best between two
        // samples once it is known.
        const bool near = !wide && lags <= 160;
        if (near) {
            FloatDifferences(s, sentFloats_);
            FloatDifferences(r_, receivedFloats_);
            Correlate(sentFloats_, receivedFloats_, kPlacingLags, lags - kPlacingLags, sums_, c);
        } else {
            const std::vector<double> full = CrossCorrelation(ds, dr);
            const size_t zero = ds.size() - 1;
            for (size_t l = 0; l < lags; ++l) c[l] = full[zero + l];
        }
        // The best coefficient picks the lag; the raw correlation, band-limited as the signals
        // are, places it between samples.
        const std::vector<double> coefficient = Coefficients(c, ds, dr, kLeastHeard);
        size_t best = kPlacingLags;
        for (size_t l = kPlacingLags; l + kPlacingLags < lags; ++l) {
            if (coefficient[l] > coefficient[best]) best = l;
        }
        if (best <= kPlacingLags || best + 1 + kPlacingLags >= lags) return false;
        if (coefficient[best] < (wide ? kLeastWideCorrelation : kLeastCorrelation)) return false;
        if (near) {
            Correlate(sentFloats_, receivedFloats_, best - kPlacingLags, kPlacingLags, sums_, c);
            Correlate(sentFloats_, receivedFloats_, lags - kPlacingLags, best + kPlacingLags + 1,
                      sums_, c);
        }
        const Peak peak = HighestPeak(c, best - 1, best + 2);
        if (wide) {
            // Another peak nearly as high: the block repeats within the reach.
            double second = 0;
            for (size_t l = 0; l < lags; ++l) {
                if (l + 3 < best || l > best + 3) second = std::max(second, coefficient[l]);
            }
            if (second > kWideUniqueness * coefficient[best]) return false;
        }
        position = static_cast<double>(from) + peak.position;
        return true;
    }

    // Where a block is not near the last: a few buffers either way, then as far as the far
    // search reaches, which waits longer after each time it fails.
    bool PlaceFarther(const std::vector<double>& s, double predicted, double& position) {
        const double wideReach =
            std::min(settings_.maxLatency, kWideReachSeconds) * received_.Rate();
        if (Place(s, predicted, std::min(kNearReachSamples, wideReach), true, position)) {
            return true;
        }
        if (wideReach <= kNearReachSamples) return false;
        if (wait_ > 0) {
            --wait_;
            return false;
        }
        if (Place(s, predicted, wideReach, true, position)) {
            nextWait_ = kFirstWideWait;
            return true;
        }
        wait_ = nextWait_;
        nextWait_ = std::min(2 * nextWait_, kLongestWideWait);
        return false;
    }

    // The line the blocks' middles stand on: RECEIVED's position at SENT frame t is
    // intercept + slope * t, the slope within `spread`.
    struct Line {
        double intercept = 0;
        double slope = 0;
        double spread = 0;
        double Position(double t) const { return intercept + slope * t; }
    };

    // Whether the points stray from the line of their own slope through their median, which
    // `line` then is, by more than kDeparture (`walk` the most): a walk from tone to tone, or a
    // filter's phase at each.
    bool Walked(const std::vector<Point>& points, Line& line, double& walk) const {
        if (!LocalSlope(points, line.slope, line.spread)) return false;
        std::vector<double> off;
        for (const Point& p : points) off.push_back(p.position - line.slope * p.sent);
        line.intercept = Median(off);
        walk = 0;
        for (const Point& p : points) {
            walk = std::max(walk, std::fabs(p.position - line.Position(p.sent)));
        }
        return walk > kDeparture;
    }

    // The lag from the line at which the blocks, at most kAnchorBlocks of them spread along
    // the points, line up best all at once.
    AnchoredLine Anchor(const std::vector<Point>& points, const Line& line, double walk) {
        const size_t stride = std::max<size_t>(1, points.size() / kAnchorBlocks);
        std::vector<int64_t> firsts;
        std::vector<double> predicted;
        const double half = static_cast<double>(block_) / 2;
        for (size_t i = 0; i < points.size(); i += stride) {
            firsts.push_back(static_cast<int64_t>(std::llround(points[i].sent - half)));
            predicted.push_back(line.Position(points[i].sent) - half * ratio_);
        }
        const double most = std::max(walk, kAnchorSeconds * received_.Rate());
        return AnchorLine(
            received_, receivedChannel_, [this](int64_t first) { return SentBlock(first); }, firsts,
            predicted, static_cast<size_t>(std::ceil(most)) + kPlacingLags);
    }

    // Block by block along SENT from `from` to `to`, each searched for near where the last
    // placed one stood, or, given a line, near the line; the blocks on the grid of the whole
    // file's.
    void Track(const Line* line, int64_t from, int64_t to, std::vector<Point>& points) {
        const double maxDrift = settings_.maxDriftPpm * 1e-6;
        double lastSent = placement_.locatedAt;
        double lastPosition = placement_.latency + placement_.locatedAt * ratio_;
        const auto block = static_cast<int64_t>(block_);
        PassProgress progress(settings_.progress, "following the latency",
                              static_cast<double>(to - from));
        for (int64_t first = (std::max<int64_t>(0, from) + block - 1) / block * block;
             first + block <= std::min(to, static_cast<int64_t>(sent_.Frames())); first += block) {
            progress.Add(block_);
            const std::vector<double> s = SentBlock(first);
            if (Energy(s) < kLeastBlockEnergy * static_cast<double>(s.size())) continue;
            const double middle = static_cast<double>(first) + static_cast<double>(block_) / 2;
            // Where the block's first frame stands if the last placement holds.
            const double predicted =
                line ? line->Position(middle) - static_cast<double>(block_) / 2 * ratio_
                     : lastPosition + (static_cast<double>(first) - lastSent) * ratio_;
            const double reach =
                line ? kNarrowReach + kSlopeDisagreement * line->spread * std::fabs(middle)
                     : kNarrowReach + maxDrift * std::fabs(middle - lastSent) * ratio_;
            double position = 0;
            bool placed = Place(s, predicted, reach, false, position);
            if (!placed && !line && Heard(predicted, s.size()))
                placed = PlaceFarther(s, predicted, position);
            if (!placed) continue;
            // One lag for the block lines its middle up best.
            const double at = position + static_cast<double>(block_) / 2 * ratio_;
            points.push_back({middle, at});
            lastSent = static_cast<double>(first);
            lastPosition = position;
        }
    }

    // A level that walked, lined up at the one lag its blocks agree on, where one does: after a
    // jump of RECEIVED's timeline within a tone sequence each tone is placed a period off the
    // last, and the step seems a fraction of its size.
    void AnchorLevel(std::vector<Point>& level) {
        Line line;
        double walk = 0;
        if (level.size() <= kLeastLocalSlopes || !Walked(level, line, walk)) return;
        const AnchoredLine anchored = Anchor(level, line, walk);
        // Where the level already stands at the best lag, a few points off it are the voice's
        // or the tone's own, and are left to the fit: a pitch period may match a jump.
        if (!anchored.unique || anchored.inverted || std::fabs(anchored.offset) <= kDeparture) {
            return;
        }
        line.intercept += anchored.offset;
        const double half = static_cast<double>(block_) / 2;
        TrackAgain(line, std::llround(level.front().sent - half),
                   std::llround(level.back().sent + half), level);
    }

    // `points`, from SENT frames `from` to `to`, followed again near `line`: kept where that
    // places nearly as many blocks, as a jump of RECEIVED's timeline leaves the blocks beyond it
    // off any one line. Whether they were.
    bool TrackAgain(const Line& line, int64_t from, int64_t to, std::vector<Point>& points) {
        std::vector<Point> again;
        Track(&line, from, to, again);
        if (static_cast<double>(again.size()) <
            kLeastAnchoredPart * static_cast<double>(points.size())) {
            return false;
        }
        points = std::move(again);
        return true;
    }

    // Whether RECEIVED has sound where the block would stand: a silent stretch is a dropout, not
    // a block gone elsewhere.
    bool Heard(double at, size_t count) {
        received_.ReadChannel(static_cast<int64_t>(at), count, receivedChannel_, r_);
        return Energy(r_) > kLeastBlockEnergy * static_cast<double>(count);
    }

    // The points split where they step to a new level and stay there; a point alone off its
    // level is left out.
    std::vector<std::vector<Point>> Levels() {
        std::vector<std::vector<Point>> levels(1);
        const double slope = MedianSlope();
        for (size_t i = 0; i < points_.size(); ++i) {
            std::vector<Point>& level = levels.back();
            if (level.empty()) {
                level.push_back(points_[i]);
                continue;
            }
            auto off = [&](const Point& from, const Point& p) {
                return p.position - from.position - slope * (p.sent - from.sent);
            };
            const double departure = off(level.back(), points_[i]);
            if (std::fabs(departure) <= kDeparture ||
                std::fabs(off(level.front(), points_[i])) < kLeastJumpFrames * ratio_) {
                level.push_back(points_[i]);
                continue;
            }
            size_t confirming = 0;
            for (size_t k = i + 1; k < points_.size() && k <= i + kConfirming; ++k) {
                if (std::fabs(off(points_[i], points_[k])) <= kDeparture) ++confirming;
            }
            if (confirming < kConfirming) continue;
            if (level.size() < kLeastSegmentPoints && levels.size() > 1) {
                // Too short to be a level: a damaged stretch between two.
                level.clear();
                level.push_back(points_[i]);
                continue;
            }
            levels.push_back({points_[i]});
        }
        return levels;
    }

    // The slope of the track, in RECEIVED samples per SENT frame, as the median of the slopes
    // between neighbouring points: a jump moves one of them only.
    double MedianSlope() const {
        std::vector<double> slopes = NeighbourSlopes(points_, HUGE_VAL);
        return slopes.empty() ? ratio_ : Median(slopes);
    }

    // The slopes between neighbouring points at most `apart` SENT frames from each other.
    static std::vector<double> NeighbourSlopes(const std::vector<Point>& points, double apart) {
        std::vector<double> slopes;
        for (size_t i = 1; i < points.size(); ++i) {
            const double dt = points[i].sent - points[i - 1].sent;
            if (dt > 0 && dt <= apart) {
                slopes.push_back((points[i].position - points[i - 1].position) / dt);
            }
        }
        return slopes;
    }

    // The slope within sounds: one line through each run of blocks that follow each other along
    // SENT, all at one slope, by least squares, and how far it may stand from the true one (its
    // standard error); false where too few blocks follow each other to tell. A run breaks where
    // a neighbour steps off the runs' median slope by more than a departure, so a jump or a
    // tone placed a period off starts a run of its own. Not the median of neighbours' slopes: a
    // peak placed between samples leans towards whole samples, and the median of slopes that
    // stall and leap by turns stands a few per cent below the clock's.
    bool LocalSlope(const std::vector<Point>& points, double& slope, double& spread) const {
        const double apart = 1.5 * static_cast<double>(block_);
        std::vector<double> neighbours = NeighbourSlopes(points, apart);
        if (neighbours.size() < kLeastLocalSlopes) return false;
        const double median = Median(neighbours);
        std::vector<std::vector<Point>> runs;
        size_t pairs = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const bool follows =
                i > 0 && points[i].sent - points[i - 1].sent <= apart &&
                std::fabs(points[i].position - points[i - 1].position -
                          median * (points[i].sent - points[i - 1].sent)) <= kDeparture;
            if (follows) {
                runs.back().push_back(points[i]);
                ++pairs;
            } else {
                runs.push_back({points[i]});
            }
        }
        if (pairs < kLeastLocalSlopes) return false;
        std::vector<double> intercepts;
        slope = Fit(runs, intercepts);
        double sst = 0, sse = 0;
        for (size_t k = 0; k < runs.size(); ++k) {
            double mean = 0;
            for (const Point& p : runs[k]) mean += p.sent;
            mean /= static_cast<double>(runs[k].size());
            for (const Point& p : runs[k]) {
                sst += Sq(p.sent - mean);
                sse += Sq(p.position - intercepts[k] - slope * p.sent);
            }
        }
        spread = sst > 0 ? std::sqrt(sse / static_cast<double>(pairs) / sst) : HUGE_VAL;
        return true;
    }

    // One slope for all the levels, an intercept for each, by least squares.
    static double Fit(const std::vector<std::vector<Point>>& levels,
                      std::vector<double>& intercepts) {
        double num = 0, den = 0;
        std::vector<std::pair<double, double>> means;
        for (const auto& level : levels) {
            double st = 0, sp = 0;
            for (const Point& p : level) st += p.sent, sp += p.position;
            const double n = static_cast<double>(std::max<size_t>(1, level.size()));
            means.push_back({st / n, sp / n});
            for (const Point& p : level) {
                num += (p.sent - st / n) * (p.position - sp / n);
                den += Sq(p.sent - st / n);
            }
        }
        const double slope = den > 0 ? num / den : 0;
        intercepts.clear();
        for (const auto& [t, p] : means) intercepts.push_back(p - slope * t);
        return slope;
    }

    // Where in RECEIVED, between positions `from` and `to`, the alignment along `a` gives way
    // to the one along `b`: the split that leaves the least residual, each side by its own.
    double Split(double a, double b, double step, double from, double to) {
        const double margin = kSplitMarginSeconds * received_.Rate();
        const int64_t x0 = static_cast<int64_t>(std::floor(std::min(from, to) - margin));
        const int64_t x1 = static_cast<int64_t>(std::ceil(std::max(from, to) + margin));
        const size_t n = static_cast<size_t>(std::max<int64_t>(1, x1 - x0));
        std::vector<double> r;
        received_.ReadChannel(x0, n, receivedChannel_, r);
        auto along = [&](double intercept) {
            // SENT at RECEIVED's positions x0..x1 along the line, at RECEIVED's rate.
            const double t0 = (static_cast<double>(x0) - intercept) / step;
            const int64_t first = static_cast<int64_t>(std::floor(t0));
            Planar s = StretchAtRate(sent_, first,
                                     static_cast<size_t>(static_cast<double>(n) / ratio_) + 4,
                                     received_.Rate());
            const double shift = (t0 - static_cast<double>(first)) * ratio_;
            std::vector<double> out(n, 0.0);
            const std::vector<double>& c = s[sentChannel_];
            for (size_t i = 0; i < n; ++i) {
                const double at = static_cast<double>(i) + shift;
                const size_t k = static_cast<size_t>(at);
                const double f = at - static_cast<double>(k);
                if (k + 1 < c.size()) out[i] = sign_ * (c[k] + f * (c[k + 1] - c[k]));
            }
            return out;
        };
        const std::vector<double> sa = along(a), sb = along(b);
        // Each alignment's gain where it holds: at the region's start for a, its end for b.
        auto gain = [&](const std::vector<double>& s, size_t lo, size_t hi) {
            double dot = 0, energy = 0;
            for (size_t i = lo; i < hi; ++i) dot += s[i] * r[i], energy += s[i] * s[i];
            return energy > 0 ? dot / energy : 1;
        };
        const size_t edge = static_cast<size_t>(margin);
        const double ga = gain(sa, 0, std::min(n, edge));
        const double gb = gain(sb, n - std::min(n, edge), n);
        double after = 0;
        for (size_t i = 0; i < n; ++i) after += Sq(r[i] - gb * sb[i]);
        double before = 0, best = after;
        size_t at = 0;
        for (size_t i = 0; i < n; ++i) {
            before += Sq(r[i] - ga * sa[i]);
            after -= Sq(r[i] - gb * sb[i]);
            if (before + after < best) best = before + after, at = i + 1;
        }
        return static_cast<double>(x0) + static_cast<double>(at);
    }

    // Whether RECEIVED's `frames` from `at` are silent beside the sound before them.
    // Where, from `from` to `from + frames`, the quietest stretch of `frames` of RECEIVED
    // begins.
    double QuietestStart(double from, double frames) {
        const size_t n = static_cast<size_t>(std::max(1.0, std::floor(frames)));
        const auto first = static_cast<int64_t>(std::ceil(from));
        std::vector<double> r;
        received_.ReadChannel(first, 2 * n, receivedChannel_, r);
        double sum = 0;
        for (size_t t = 0; t < n; ++t) sum += Sq(r[t]);
        double least = sum;
        size_t best = 0;
        for (size_t t = 1; t <= n; ++t) {
            sum += Sq(r[t + n - 1]) - Sq(r[t - 1]);
            if (sum < least) least = sum, best = t;
        }
        return static_cast<double>(first) + static_cast<double>(best);
    }

    bool Silent(double at, double frames) {
        const size_t n = static_cast<size_t>(std::max(1.0, std::floor(frames)));
        std::vector<double> inserted, before;
        received_.ReadChannel(static_cast<int64_t>(std::ceil(at)), n, receivedChannel_, inserted);
        received_.ReadChannel(static_cast<int64_t>(at) - static_cast<int64_t>(block_), block_,
                              receivedChannel_, before);
        return Energy(inserted) / static_cast<double>(n) <
               Sq(kGapLevel) * Energy(before) / static_cast<double>(block_);
    }

    // The latency, in ms, of each second with points, from the points themselves.
    void PerSecond(const std::vector<std::vector<Point>>& levels, LatencyTrack& track) {
        double second = -1, sum = 0;
        size_t n = 0;
        auto flush = [&] {
            if (n > 0) {
                track.perSecond.push_back(
                    {second, 1000 * sum / static_cast<double>(n) / received_.Rate()});
            }
            sum = 0, n = 0;
        };
        for (const auto& level : levels) {
            for (const Point& p : level) {
                const double s = std::floor(p.sent / sent_.Rate());
                if (s != second) flush(), second = s;
                sum += p.position - p.sent * ratio_;
                ++n;
            }
        }
        flush();
    }

    Recording& sent_;
    Recording& received_;
    const CompareSettings& settings_;
    const Placement& placement_;
    const double ratio_;
    const size_t block_;
    uint32_t sentChannel_ = 0;
    uint32_t receivedChannel_ = 0;
    double sign_ = 1;
    std::vector<Point> points_;
    std::vector<double> r_;
    // The near correlation's floats: the block's differences, RECEIVED's and their sums.
    std::vector<float> sentFloats_;
    std::vector<float> receivedFloats_;
    std::vector<float> sums_;
    int wait_ = 0;  // blocks before the far search is tried again
    int nextWait_ = kFirstWideWait;
};

}  // namespace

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
                           const Placement& placement) {
    return Follower(sent, received, settings, placement).Run();
}

}  // namespace tool
