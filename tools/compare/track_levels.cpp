// The latency track's points grouped into levels between its jumps, lined up again where they
// walked, and the lines fitted through them (track_follower.h).

#include <algorithm>
#include <cmath>
#include <utility>

#include "compare/track_anchor.h"
#include "compare/track_follower.h"
#include "util/arithmetic.h"

namespace tool {

// Fills `line` in steps: slope and spread from LocalSlope, then the intercept as the median of
// what each point leaves once the slope is taken off, so a minority of points standing a period
// away don't drag it. False has two meanings: too few neighbouring blocks, with `line` and `walk`
// left untouched, or a walk within kDeparture, with both filled in.
bool TrackFollower::Walked(const std::vector<Point>& points, Line& line, double& walk) const {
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

AnchoredLine TrackFollower::Anchor(const std::vector<Point>& points, const Line& line, double walk,
                                   double least) {
    const size_t stride = std::max<size_t>(1, points.size() / kAnchorBlocks);
    std::vector<int64_t> firsts;
    std::vector<double> predicted;
    const double half = static_cast<double>(block_) / 2;
    for (size_t i = 0; i < points.size(); i += stride) {
        // A point holds its block's middle, while SentBlock and the prediction go by the block's
        // first frame: half a block comes off in SENT frames here and, times ratio_, in RECEIVED
        // samples below, undoing what Track added.
        firsts.push_back(static_cast<int64_t>(std::llround(points[i].sent - half)));
        predicted.push_back(line.Position(points[i].sent) - half * ratio_);
    }
    // The kPlacingLags on top let a peak at the very edge of the reach still be placed from both
    // sides: for LinedUp, a walk of 0 and a least of 4 give 30 lags.
    const double most = std::max(walk, least);
    return AnchorLine(
        received_, receivedChannel_, [this](int64_t first) { return SentBlock(first); }, firsts,
        predicted, static_cast<size_t>(std::ceil(most)) + kPlacingLags, through_.has_value());
}

double TrackFollower::LinedUp(const std::vector<Point>& points, const Line& line) {
    return Anchor(points, line, 0, kLinedUpReach).mean;
}

// `spread` stays 0, as nothing here measures the slope's doubt; Anchor doesn't read it, but Track
// would search only kNarrowReach about such a line.
TrackFollower::Line TrackFollower::Straight(const std::vector<Point>& points) {
    Line line;
    std::vector<double> intercepts;
    line.slope = Fit({points}, intercepts);
    line.intercept = intercepts.empty() ? 0 : intercepts[0];
    return line;
}

void TrackFollower::AnchorLevel(std::vector<Point>& level) {
    Line line;
    double walk = 0;
    // Ten slopes between neighbours take eleven points, so a shorter level can't pass LocalSlope.
    if (level.size() <= kLeastLocalSlopes || !Walked(level, line, walk)) return;
    const AnchoredLine anchored = Anchor(level, line, walk, kAnchorSeconds * received_.Rate());
    // Where the level already stands at the best lag, a few points off it are the voice's
    // or the tone's own, and are left to the fit: a pitch period may match a jump. Where the
    // straight line through the level lines its blocks up better than the anchor does, the
    // points stray from it by the tones' own delays, not by their periods.
    if (!anchored.unique || anchored.inverted || std::fabs(anchored.offset) <= kDeparture ||
        anchored.mean <= LinedUp(level, Straight(level))) {
        return;
    }
    // Only the intercept moves; the slope and its spread stay those within sounds. The range runs
    // from the first block's first frame to the last one's end, so both are followed again. Where
    // fewer than kLeastAnchoredPart of the points are placed, the level stays as it was: of 100,
    // 89 leave it and 90 replace it.
    line.intercept += anchored.offset;
    const double half = static_cast<double>(block_) / 2;
    TrackAgain(line, std::llround(level.front().sent - half),
               std::llround(level.back().sent + half), level);
}

std::vector<std::vector<TrackFollower::Point>> TrackFollower::Levels() {
    std::vector<std::vector<Point>> levels(1);
    const double slope = MedianSlope();
    for (size_t i = 0; i < points_.size(); ++i) {
        std::vector<Point>& level = levels.back();
        if (level.empty()) {
            level.push_back(points_[i]);
            continue;
        }
        // How far `p` stands from where the median slope would carry the track from `from`.
        auto off = [&](const Point& from, const Point& p) {
            return p.position - from.position - slope * (p.sent - from.sent);
        };
        const double departure = off(level.back(), points_[i]);
        // Near the last point or near the level's first is enough. At a ratio of 1, a point 5
        // samples off the last but 20 off the first is wander and stays; at 40 off the first it
        // must be confirmed as a jump.
        if (std::fabs(departure) <= kDeparture ||
            std::fabs(off(level.front(), points_[i])) < kLeastJumpFrames * ratio_) {
            level.push_back(points_[i]);
            continue;
        }
        size_t confirming = 0;
        for (size_t k = i + 1; k < points_.size() && k <= i + kConfirming; ++k) {
            if (std::fabs(off(points_[i], points_[k])) <= kDeparture) ++confirming;
        }
        // A point left out doesn't become the level's last, so the next is still measured from the
        // last one kept. One of the track's final two points can't have two followers, and is left
        // out if it departs.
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

// Neighbours count however far apart they are; with fewer than two points the slope is ratio_,
// which is no drift.
double TrackFollower::MedianSlope() const {
    std::vector<double> slopes = NeighbourSlopes(points_, HUGE_VAL);
    return slopes.empty() ? ratio_ : Median(slopes);
}

std::vector<double> TrackFollower::NeighbourSlopes(const std::vector<Point>& points, double apart) {
    std::vector<double> slopes;
    for (size_t i = 1; i < points.size(); ++i) {
        const double dt = points[i].sent - points[i - 1].sent;
        if (dt > 0 && dt <= apart) {
            slopes.push_back((points[i].position - points[i - 1].position) / dt);
        }
    }
    return slopes;
}

bool TrackFollower::LocalSlope(const std::vector<Point>& points, double& slope,
                               double& spread) const {
    // Blocks that follow each other are one block apart, and a single block missed makes it two,
    // so 1.5 lets through only direct neighbours.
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
    // Counted again, as pairs that step off the median are now gone: 12 neighbours with 3 such
    // steps leave 9, too few.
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
    // `pairs` is the number of points less the number of runs, as each run spends one on its
    // intercept. A mean square residual of 0.04 over an sst of 4e10 gives 1e-6, which widens
    // Track's reach by 6 samples at SENT frame 1,000,000.
    spread = sst > 0 ? std::sqrt(sse / static_cast<double>(pairs) / sst) : HUGE_VAL;
    return true;
}

// Each level is centred on its own means before the sums are pooled, so steps between levels don't
// tilt the slope. Points (0, 0), (10, 10) and (20, 25), (30, 35) give slope 1 and intercepts 0 and
// 5, where one line through all four would have slope 1.2.
double TrackFollower::Fit(const std::vector<std::vector<Point>>& levels,
                          std::vector<double>& intercepts) {
    double num = 0, den = 0;
    std::vector<std::pair<double, double>> means;
    for (const auto& level : levels) {
        double st = 0, sp = 0;
        for (const Point& p : level) st += p.sent, sp += p.position;
        // An empty level gets means of 0 instead of a division by zero, and keeps its place, so
        // that intercepts[k] belongs to levels[k].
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

void TrackFollower::LevelLines::Refit() {
    step = Fit(levels, intercepts);
}

// Writes the intercepts in place, so there must already be one for each level, as Refit leaves
// them, and no level may be empty, since its size divides the sum.
void TrackFollower::LevelLines::SlopeAt(double slope) {
    step = slope;
    for (size_t k = 0; k < levels.size(); ++k) {
        double sum = 0;
        for (const Point& p : levels[k]) sum += p.position - step * p.sent;
        intercepts[k] = sum / static_cast<double>(levels[k].size());
    }
}

// Measured against the present step and intercepts, so it holds only until the levels or the slope
// change; a single stray point sets it.
double TrackFollower::LevelLines::Wander() const {
    double most = 0;
    for (size_t k = 0; k < levels.size(); ++k) {
        for (const Point& p : levels[k]) {
            most = std::max(most, std::fabs(p.position - intercepts[k] - step * p.sent));
        }
    }
    return most;
}

}  // namespace tool
