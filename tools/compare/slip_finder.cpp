#include "compare/slip_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "compare/pair_stretch.h"
#include "signal/fir_fit.h"
#include "util/arithmetic.h"
#include "util/text_format.h"

namespace tool {
namespace {

// The track's blocks read on either side of a point for the level it steps between: the median
// of this many, and no fewer than kLeastSide.
constexpr size_t kSide = 5;
constexpr size_t kLeastSide = 3;
// A step of the track's blocks smaller than this (in RECEIVED samples) is looked at no further:
// a slip moves the blocks by a whole frame at least.
constexpr double kLeastStep = 0.5;
// RECEIVED is read this long on either side of a step for the lag the fitted SENT explains it
// at, and no shorter.
constexpr double kSideSeconds = 0.15;
constexpr double kShortestSideSeconds = 0.01;
// A block this far from its segment's median offset, in RECEIVED samples, is left out of the
// segment's line.
constexpr double kOutlier = 0.5;
// Each side's residual is read in chunks this long, its level theirs less the highest part of
// them in kTrimmed.
constexpr double kChunkSeconds = 0.005;
constexpr size_t kTrimmed = 5;
// The points between the blocks either side of a step where the alignments are first tried
// changing (this many intervals), and the times each is moved to where the fit's residual puts
// the change and fitted again.
constexpr int kSplitsTried = 2;
constexpr int kSplitPasses = 2;
// A slip explains RECEIVED where one alignment on both sides of it leaves at least this many
// times what the two leave, each side through the one short filter fitted to both, in the
// residual's typical level on each side: an intact channel's residual is its floor along one
// alignment all along, and a burst of damage beside a step is no slip.
constexpr double kExplains = 2;
// Nor where one alignment leaves less than this of RECEIVED (-70 dB): what is left of a copy
// lined up along one alignment is the resamplers', and a slip of a frame in sound changes it by
// more, even where sound fills only a little of the stretch.
constexpr double kLeastChange = 1e-7;

// A step of the track between two placed blocks: the SENT frames between the first's start and
// the second's end, and how far the blocks after stand from those before.
struct Step {
    double from;
    double to;
    // The latency the blocks stand at before the step and after it, along their slope: SENT's
    // frame t at RECEIVED's `latency + t * slope`.
    double before;
    double after;
    size_t segment;
};

// The segment of `segments` SENT frame t lies in; segments.size() where none.
size_t SegmentOf(const std::vector<Segment>& segments, double t) {
    for (size_t k = 0; k < segments.size(); ++k) {
        if (t >= static_cast<double>(segments[k].first) &&
            t < static_cast<double>(segments[k].end)) {
            return k;
        }
    }
    return segments.size();
}

class SlipFinder {
  public:
    SlipFinder(Recording& sent, Recording& received, const Filters& filters,
               const Comparison& result, const LatencyTrack& track)
        : sent_(sent),
          received_(received),
          filters_(filters),
          result_(result),
          track_(track),
          step_(received.Rate() / sent.Rate() * (1 + result.drift)),
          half_(0.02 * sent.Rate()),
          slope_(BlocksSlope()) {}

    // The slope the blocks stand along, in RECEIVED samples per SENT frame, as the median of
    // neighbouring blocks' slopes: a slip moves one of them, and a drift the fitted pair took
    // from a line through a slip none. The fitted pair's where too few blocks neighbour.
    double BlocksSlope() const {
        const std::vector<PlacedBlock>& placed = track_.placed;
        std::vector<double> slopes;
        for (size_t i = 1; i < placed.size(); ++i) {
            const double apart = placed[i].sent - placed[i - 1].sent;
            if (apart > 0 && apart <= 3 * half_) {
                slopes.push_back((placed[i].position - placed[i - 1].position) / apart);
            }
        }
        return slopes.size() < kLeastSide ? step_ : Median(slopes);
    }

    // The track's steps within a segment: where the median of the blocks after stands off the
    // fitted alignment by kLeastStep more than the median of those before, most there.
    std::vector<Step> Steps() {
        const std::vector<PlacedBlock>& placed = track_.placed;
        std::vector<double> off(placed.size());
        std::vector<size_t> in(placed.size());
        for (size_t i = 0; i < placed.size(); ++i) {
            in[i] = SegmentOf(result_.segments, placed[i].sent);
            if (in[i] == result_.segments.size()) continue;
            off[i] = placed[i].position - slope_ * placed[i].sent;
        }
        std::vector<double> change(placed.size(), 0.0), level(placed.size(), 0.0);
        for (size_t i = 1; i < placed.size(); ++i) {
            if (in[i] == result_.segments.size()) continue;
            std::vector<double> before, after;
            for (size_t k = i; k-- > 0 && before.size() < kSide && in[k] == in[i];) {
                before.push_back(off[k]);
            }
            for (size_t k = i; k < placed.size() && after.size() < kSide && in[k] == in[i]; ++k) {
                after.push_back(off[k]);
            }
            if (before.size() >= kLeastSide && after.size() >= kLeastSide) {
                level[i] = Median(before);
                change[i] = Median(after) - level[i];
            }
        }
        // The medians see a step from a few blocks before it to a few after: it stands where
        // the change is most, and of as large changes, between the blocks furthest apart.
        auto larger = [&](size_t k, size_t i) {
            const double a = std::fabs(change[k]), b = std::fabs(change[i]);
            if (a != b) return a > b;
            return std::fabs(off[k] - off[k - 1]) > std::fabs(off[i] - off[i - 1]) ||
                   (std::fabs(off[k] - off[k - 1]) == std::fabs(off[i] - off[i - 1]) && k < i);
        };
        std::vector<Step> steps;
        for (size_t i = 1; i < placed.size(); ++i) {
            if (std::fabs(change[i]) < kLeastStep) continue;
            bool most = true;
            for (size_t k = i > kSide ? i - kSide : 1; k < std::min(placed.size(), i + kSide + 1);
                 ++k) {
                if (k != i && larger(k, i)) most = false;
            }
            if (most) {
                steps.push_back({placed[i - 1].sent - half_, placed[i].sent + half_, level[i],
                                 level[i] + change[i], in[i]});
            }
        }
        return steps;
    }

    // The residual's typical level on one side, frames [from, to) of `residual`: its chunks'
    // energy less the highest fifth of them, which a burst of damage within the side fills.
    static double SideLevel(const std::vector<double>& residual, size_t from, size_t to,
                            size_t chunk) {
        std::vector<double> chunks;
        for (size_t at = from; at + chunk <= to; at += chunk) {
            double sum = 0;
            for (size_t t = at; t < at + chunk; ++t) sum += residual[t];
            chunks.push_back(sum);
        }
        std::sort(chunks.begin(), chunks.end());
        double sum = 0;
        for (size_t k = 0; k < chunks.size() - chunks.size() / kTrimmed; ++k) sum += chunks[k];
        return sum;
    }

    // Where, along two residuals of one stretch, the first giving way to the second leaves the
    // least: the frame the second starts at.
    static size_t BestSplit(const std::vector<double>& first, const std::vector<double>& second) {
        double total = 0;
        for (double e : second) total += e;
        double best = total;
        size_t split = 0;
        for (size_t u = 0; u < first.size(); ++u) {
            total += first[u] - second[u];
            if (total < best) best = total, split = u + 1;
        }
        return split;
    }

    struct Found {
        double lag = 0;      // SENT frames RECEIVED stands later after the slip than before it
        double sentAt = 0;   // SENT frame where RECEIVED's timeline slips
        double oneLeft = 0;  // what one alignment leaves of RECEIVED against what the two leave
    };

    // Whether the step is a slip: RECEIVED on either side of it, each side at the alignment its
    // blocks stand at, explained through one short filter better than along one alignment; and
    // where between them it changes.
    bool Check(const Step& step, double lowest, double highest, Found& found) {
        const Segment& segment = result_.segments[step.segment];
        Bounds bounds;
        if (!Around(step, segment, lowest, highest, bounds)) return false;
        // One alignment: either side's along the blocks' slope, through the short filter, or
        // the pair's own, through its filters: a channel that filters moves each sound by the
        // filter's delay for what it holds, which the short filter may not follow and the
        // pair's does.
        const PairStretch before =
            StretchAlong(sent_, received_, result_, step.before, slope_, bounds.from, bounds.to);
        const PairStretch after =
            StretchAlong(sent_, received_, result_, step.after, slope_, bounds.from, bounds.to);
        const PairStretch fitted =
            StretchAlong(sent_, received_, result_, segment.latency, step_, bounds.from, bounds.to);
        int64_t at = bounds.gapFrom;
        const double leftTwo = LeftOnTwo(step, before, bounds, found, at);
        const std::vector<double> oneFitted = ResidualThrough(fitted, filters_);
        const auto change = static_cast<size_t>(at - bounds.from);
        const size_t chunk = bounds.chunk, all = bounds.all;
        const double leftOne = std::min(
            {LeftAlong(before, before, bounds, at, nullptr, nullptr),
             LeftAlong(after, after, bounds, at, nullptr, nullptr),
             SideLevel(oneFitted, 0, change, chunk) + SideLevel(oneFitted, change, all, chunk)});
        std::vector<double> heard(all, 0.0);
        for (const std::vector<double>& r : before.received) {
            for (size_t t = 0; t < all; ++t) heard[t] += r[t] * r[t];
        }
        const double level =
            SideLevel(heard, 0, change, chunk) + SideLevel(heard, change, all, chunk);
        found.oneLeft = leftTwo > 0 ? leftOne / leftTwo : HUGE_VAL;
        if (!(leftOne > kExplains * leftTwo && leftOne > kLeastChange * level)) return false;
        found.sentAt = static_cast<double>(at);
        return true;
    }

  private:
    // The SENT frames a step is judged over: [from, to) around it, the gap between its blocks
    // [gapFrom, gapTo), and the chunks its sides' levels are read in.
    struct Bounds {
        int64_t from = 0;
        int64_t to = 0;
        int64_t gapFrom = 0;
        int64_t gapTo = 0;
        size_t chunk = 0;
        size_t all = 0;
    };

    // The frames around the step, within the segment and between `lowest` and `highest`; false
    // where either side is too short to tell.
    bool Around(const Step& step, const Segment& segment, double lowest, double highest,
                Bounds& bounds) const {
        const double side = kSideSeconds * sent_.Rate();
        bounds.from = static_cast<int64_t>(
            std::ceil(std::max({step.from - side, lowest, static_cast<double>(segment.first)})));
        bounds.to = static_cast<int64_t>(
            std::floor(std::min({step.to + side, highest, static_cast<double>(segment.end)})));
        bounds.gapFrom = static_cast<int64_t>(std::floor(step.from));
        bounds.gapTo = static_cast<int64_t>(std::ceil(step.to));
        const double shortest = kShortestSideSeconds * sent_.Rate();
        if (static_cast<double>(bounds.gapFrom - bounds.from) < shortest ||
            static_cast<double>(bounds.to - bounds.gapTo) < shortest) {
            return false;
        }
        bounds.chunk = static_cast<size_t>(kChunkSeconds * sent_.Rate());
        bounds.all = static_cast<size_t>(bounds.to - bounds.from);
        return true;
    }

    // What the short filter fitted to the whole stretch leaves, SENT along `a` before SENT
    // frame `at` and along `b` from there; each side's residual in `first` and `second`.
    double LeftAlong(const PairStretch& a, const PairStretch& b, const Bounds& bounds, int64_t at,
                     std::vector<double>* first, std::vector<double>* second) const {
        std::vector<FirFit> fits(result_.channels.size());
        AddToFits(a, bounds.from, at, fits);
        AddToFits(b, at, bounds.to, fits);
        std::vector<double> e1 = ShortFitResidual(a, fits), e2 = ShortFitResidual(b, fits);
        const auto split = static_cast<size_t>(at - bounds.from);
        const double left =
            SideLevel(e1, 0, split, bounds.chunk) + SideLevel(e2, split, bounds.all, bounds.chunk);
        if (first) *first = std::move(e1);
        if (second) *second = std::move(e2);
        return left;
    }

    // The least two alignments leave: a whole number of SENT frames apart, near what the blocks
    // show (a slip loses or repeats whole frames), changing at one of a few points between the
    // blocks. Their distance goes to found.lag, where they change to `at`.
    double LeftOnTwo(const Step& step, const PairStretch& before, const Bounds& bounds,
                     Found& found, int64_t& at) {
        const long guess = std::lround((step.after - step.before) / slope_);
        double leftTwo = HUGE_VAL;
        for (long k = guess - 1; k <= guess + 1; ++k) {
            if (k == 0) continue;
            const PairStretch moved = StretchAlong(sent_, received_, result_,
                                                   step.before + static_cast<double>(k) * slope_,
                                                   slope_, bounds.from, bounds.to);
            // From a few first guesses between the blocks, the change where the last fit's
            // residual puts it, fitted again.
            for (int m = 0; m <= kSplitsTried; ++m) {
                int64_t split = bounds.gapFrom + (bounds.gapTo - bounds.gapFrom) * m / kSplitsTried;
                std::vector<double> a, b;
                double left = 0;
                for (int pass = 0; pass < kSplitPasses; ++pass) {
                    left = LeftAlong(before, moved, bounds, split, &a, &b);
                    split = bounds.from + static_cast<int64_t>(BestSplit(a, b));
                    split = std::clamp(split, bounds.from + 1, bounds.to - 1);
                }
                left = LeftAlong(before, moved, bounds, split, &a, &b);
                if (left < leftTwo) {
                    leftTwo = left;
                    found.lag = static_cast<double>(k);
                    at = split;
                }
            }
        }
        return leftTwo;
    }

    Recording& sent_;
    Recording& received_;
    const Filters& filters_;
    const Comparison& result_;
    const LatencyTrack& track_;
    const double step_;   // RECEIVED samples per SENT frame
    const double half_;   // half the track's block, in SENT frames
    const double slope_;  // the blocks' (BlocksSlope)
};

// `segments` cut at each of `cuts` that falls within one.
std::vector<Segment> CutAt(const std::vector<Segment>& segments, const std::vector<double>& cuts) {
    std::vector<Segment> cut;
    for (const Segment& segment : segments) {
        int64_t first = segment.first;
        for (double at : cuts) {
            const auto frame = static_cast<int64_t>(std::llround(at));
            if (frame > first && frame < segment.end) {
                cut.push_back({first, frame, segment.latency});
                first = frame;
            }
        }
        cut.push_back({first, segment.end, segment.latency});
    }
    return cut;
}

// Each placed block's offset from its segment's alignment, segment by segment, but for those
// `half` a block or nearer a cut, which may hold both sides.
std::vector<std::vector<PlacedBlock>> OffsetsAwayFromCuts(const std::vector<Segment>& segments,
                                                          const std::vector<double>& cuts,
                                                          double step, double half,
                                                          const LatencyTrack& track) {
    std::vector<std::vector<PlacedBlock>> offsets(segments.size());
    for (const PlacedBlock& p : track.placed) {
        const size_t k = SegmentOf(segments, p.sent);
        if (k == segments.size()) continue;
        const bool nearCut = std::any_of(
            cuts.begin(), cuts.end(), [&](double cut) { return std::fabs(p.sent - cut) < half; });
        if (!nearCut)
            offsets[k].push_back({p.sent, p.position - segments[k].latency - step * p.sent});
    }
    return offsets;
}

// The median of the slopes between neighbouring blocks of each segment.
double RobustSlope(const std::vector<std::vector<PlacedBlock>>& offsets) {
    std::vector<double> slopes;
    for (const std::vector<PlacedBlock>& segment : offsets) {
        for (size_t i = 1; i < segment.size(); ++i) {
            const double dt = segment[i].sent - segment[i - 1].sent;
            if (dt > 0) slopes.push_back((segment[i].position - segment[i - 1].position) / dt);
        }
    }
    return slopes.empty() ? 0 : Median(slopes);
}

// `track`'s segments cut at each slip's SENT frame, each new segment's latency and the one
// slope refitted by least squares to the placed blocks within it, less those `half` a block or
// nearer a cut, which may hold both sides.
void Resegment(const Comparison& result, const std::vector<double>& cuts, double step, double ratio,
               double half, LatencyTrack& track) {
    std::vector<Segment> segments = CutAt(result.segments, cuts);
    const std::vector<std::vector<PlacedBlock>> offsets =
        OffsetsAwayFromCuts(segments, cuts, step, half, track);
    // off = c_k + b * t by least squares, from the blocks near their segment's robust line: a
    // block placed a voice's period off would pull the line by its share. The robust line is the
    // median of the slopes between neighbouring blocks and each segment's median offset from
    // it, as the drift the pair was lined up along may be a little off, and the offsets then
    // ramp along the segment by more than a block is placed to.
    const double robust = RobustSlope(offsets);
    std::vector<double> st(segments.size(), 0), so(segments.size(), 0), n(segments.size(), 0);
    std::vector<std::pair<size_t, PlacedBlock>> kept;
    for (size_t k = 0; k < segments.size(); ++k) {
        if (offsets[k].empty()) continue;
        std::vector<double> values;
        for (const PlacedBlock& p : offsets[k]) values.push_back(p.position - robust * p.sent);
        const double median = Median(values);
        for (const PlacedBlock& p : offsets[k]) {
            if (std::fabs(p.position - robust * p.sent - median) > kOutlier) continue;
            kept.push_back({k, p});
            st[k] += p.sent;
            so[k] += p.position;
            n[k] += 1;
        }
    }
    double num = 0, den = 0;
    for (const auto& [k, p] : kept) {
        num += (p.sent - st[k] / n[k]) * (p.position - so[k] / n[k]);
        den += Sq(p.sent - st[k] / n[k]);
    }
    const double slope = den > 0 ? num / den : 0;
    for (size_t k = 0; k < segments.size(); ++k) {
        if (n[k] > 0) segments[k].latency += (so[k] - slope * st[k]) / n[k];
    }
    track.segments = segments;
    track.drift = (step + slope) / ratio - 1;
}

}  // namespace

bool FindSlips(Recording& sent, Recording& received, const Filters& filters,
               const Comparison& result, LatencyTrack& track, std::vector<Decision>& decisions) {
    SlipFinder finder(sent, received, filters, result, track);
    const std::vector<Step> steps = finder.Steps();
    std::vector<double> cuts;
    std::vector<TimelineJump> jumps = result.timeline;
    for (size_t i = 0; i < steps.size(); ++i) {
        const double lowest = i > 0 ? steps[i - 1].to : 0;
        const double highest =
            i + 1 < steps.size() ? steps[i + 1].from : static_cast<double>(sent.Frames());
        SlipFinder::Found found{};
        if (!finder.Check(steps[i], lowest, highest, found)) continue;
        const double lag = found.lag;
        TimelineJump jump;
        jump.kind = lag < 0 ? "skip" : "repeat";
        jump.startMs = 1000 * found.sentAt / sent.Rate();
        jump.frames = std::max(1.0, std::round(std::fabs(lag)));
        jumps.push_back(jump);
        cuts.push_back(found.sentAt);
        decisions.push_back(
            {"slip", Printed("%s of %.0f frames at %.3f ms: RECEIVED %+.2f frames later after it "
                             "than before; one alignment on both sides leaves %.3g times what "
                             "the two leave",
                             jump.kind.c_str(), jump.frames, jump.startMs, lag, found.oneLeft)});
    }
    if (cuts.empty()) {
        if (!steps.empty()) {
            decisions.push_back(
                {"slip", Printed("%zu steps of the track looked at: none a slip", steps.size())});
        }
        return false;
    }
    std::stable_sort(jumps.begin(), jumps.end(), [](const TimelineJump& a, const TimelineJump& b) {
        return a.startMs < b.startMs;
    });
    const double ratio = received.Rate() / sent.Rate();
    Resegment(result, cuts, ratio * (1 + result.drift), ratio, 0.02 * sent.Rate(), track);
    track.jumps = jumps;
    SnapToOneClock(sent, received, track);
    return true;
}

}  // namespace tool
