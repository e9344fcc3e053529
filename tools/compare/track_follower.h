// The latency track's follower, whose passes live in files of their own: placing SENT's blocks
// in RECEIVED (track_blocks.cpp), grouping them into levels and fitting their lines
// (track_levels.cpp), and cutting the track into segments at its jumps (track_jumps.cpp); the
// run that chains them is in latency_track.cpp. One class, as every pass reads the channel pair
// the placement chose and the sign the anchor may turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "compare/comparison.h"
#include "compare/latency_search.h"
#include "compare/latency_track.h"
#include "compare/recording.h"
#include "compare/residual_judge.h"
#include "compare/track_anchor.h"
#include "signal/block_filter.h"

namespace tool {

class TrackFollower {
  public:
    TrackFollower(Recording& sent, Recording& received, const CompareSettings& settings,
                  const Placement& placement, const Filter* through);

    LatencyTrack Run();

  private:
    using Point = PlacedBlock;

    // Lags of correlation computed beyond the reach, so that the peak is placed between samples
    // from both sides of it.
    static constexpr size_t kPlacingLags = 26;
    // A wide search that fails waits this many blocks, doubling each time, before the next.
    static constexpr int kFirstWideWait = 2;
    static constexpr int kLongestWideWait = 64;
    // A point this many RECEIVED samples off the track's prediction departs from it; three in a
    // row at a new level are a jump, a single one is an outlier.
    static constexpr double kDeparture = 1.5;
    static constexpr size_t kConfirming = 2;
    // A step smaller than this is no jump of RECEIVED's timeline but the channel's own: a filter
    // delays each tone of a sequence by its phase at that tone, a few samples apart. It is
    // wander.
    static constexpr double kLeastJumpFrames = 32;
    // A line's slope this many times the local slopes' uncertainty from their median is not
    // theirs; and the median is read from no fewer than this many pairs of neighbouring blocks.
    static constexpr double kSlopeDisagreement = 6;
    static constexpr size_t kLeastLocalSlopes = 10;
    // A line is borne out by its blocks placed within this many samples of it: a block across
    // the change from one tone to the next stands a few samples off its clock's line.
    static constexpr size_t kLinedUpReach = 4;
    // A walked track is lined up again from at most this many of its blocks, over lags as far as
    // it walked and at least this far: a first search the clock's drift smeared may be a few
    // tones' periods off. The track so lined up is kept where it places this part of the blocks.
    static constexpr size_t kAnchorBlocks = 200;
    static constexpr double kAnchorSeconds = 0.05;
    static constexpr double kLeastAnchoredPart = 0.9;
    // A segment with fewer points than this is part of a damaged stretch, not a level of its
    // own.
    static constexpr size_t kLeastSegmentPoints = 3;

    // The line the blocks' middles stand on: RECEIVED's position at SENT frame t is
    // intercept + slope * t, the slope within `spread`.
    struct Line {
        double intercept = 0;
        double slope = 0;
        double spread = 0;
        double Position(double t) const { return intercept + slope * t; }
    };

    // The levels of the track and the lines through them: one slope, `step`, for all, and an
    // intercept for each.
    struct LevelLines {
        std::vector<std::vector<Point>> levels;
        std::vector<double> intercepts;
        double step = 0;

        // The slope and intercepts by least squares.
        void Refit();
        // The line at a slope of its own: each level's mean offset from it.
        void SlopeAt(double slope);
        // The points' largest departure from their level's line.
        double Wander() const;
    };

    // The run's steps, in latency_track.cpp.

    // The points placed along all of SENT's `frames`, and, where SENT is too periodic for the
    // first search to have placed it and the track walked, placed again near the one lag that
    // lines every block up. Whether they were.
    bool Follow(int64_t frames);
    // The points as levels, each lined up again on its own where the track as a whole was not;
    // one level of them all where SENT repeats itself or no jump split them.
    std::vector<std::vector<Point>> GroupLevels(bool anchored);
    // The lines fitted, and levels whose lines stand closer than a jump joined.
    void JoinCloseLevels(LevelLines& lines) const;
    // The lines fitted once more without the points far off them; the median of how far the
    // points were.
    double LeaveOutStrays(LevelLines& lines) const;
    // The slope the track is given: no drift where the track is too short or the points stray
    // more than a drift would move them, the slope within sounds where the line's is not theirs.
    void ChooseSlope(LevelLines& lines, double strayed, bool anchored) const;

    // Placing SENT's blocks, in track_blocks.cpp.

    // SENT's block from `first`, at RECEIVED's rate, with one frame before for the differences;
    // through the channel's filter where the track is followed through one.
    std::vector<double> SentBlock(int64_t first);
    std::vector<double> FilteredBlock(int64_t first);
    // The correlation of the block's differences with RECEIVED's, around `predicted` (where the
    // block's first frame stands) within `reach`; false when it is not placed there.
    bool Place(const std::vector<double>& s, double predicted, double reach, bool wide,
               double& position);
    // Where a block is not near the last: a few buffers either way, then as far as the far
    // search reaches, which waits longer after each time it fails.
    bool PlaceFarther(const std::vector<double>& s, double predicted, double& position);
    // Block by block along SENT from `from` to `to`, each searched for near where the last
    // placed one stood, or, given a line, near the line; the blocks on the grid of the whole
    // file's.
    void Track(const Line* line, int64_t from, int64_t to, std::vector<Point>& points);
    // `points`, from SENT frames `from` to `to`, followed again near `line`: kept where that
    // places nearly as many blocks, as a jump of RECEIVED's timeline leaves the blocks beyond it
    // off any one line. Whether they were.
    bool TrackAgain(const Line& line, int64_t from, int64_t to, std::vector<Point>& points);
    // Whether RECEIVED has sound where the block would stand: a silent stretch is a dropout, not
    // a block gone elsewhere.
    bool Heard(double at, size_t count);

    // Levels and the lines through them, in track_levels.cpp.

    // Whether the points stray from the line of their own slope through their median, which
    // `line` then is, by more than kDeparture (`walk` the most): a walk from tone to tone, or a
    // filter's phase at each.
    bool Walked(const std::vector<Point>& points, Line& line, double& walk) const;
    // The lag from the line at which the blocks, at most kAnchorBlocks of them spread along
    // the points, line up best all at once, searched as far as they walked and `least` samples
    // at least.
    AnchoredLine Anchor(const std::vector<Point>& points, const Line& line, double walk,
                        double least);
    // How well the blocks, at most kAnchorBlocks of them spread along the points, line up with
    // RECEIVED within a few samples of `line`: their mean correlation coefficient. Of two lines,
    // the one RECEIVED bears out.
    double LinedUp(const std::vector<Point>& points, const Line& line);
    // The least-squares line through the points.
    static Line Straight(const std::vector<Point>& points);
    // A level that walked, lined up at the one lag its blocks agree on, where one does: after a
    // jump of RECEIVED's timeline within a tone sequence each tone is placed a period off the
    // last, and the step seems a fraction of its size.
    void AnchorLevel(std::vector<Point>& level);
    // The points split where they step to a new level and stay there; a point alone off its
    // level is left out.
    std::vector<std::vector<Point>> Levels();
    // The slope of the track, in RECEIVED samples per SENT frame, as the median of the slopes
    // between neighbouring points: a jump moves one of them only.
    double MedianSlope() const;
    // The slopes between neighbouring points at most `apart` SENT frames from each other.
    static std::vector<double> NeighbourSlopes(const std::vector<Point>& points, double apart);
    // The slope within sounds: one line through each run of blocks that follow each other along
    // SENT, all at one slope, by least squares, and how far it may stand from the true one (its
    // standard error); false where too few blocks follow each other to tell. A run breaks where
    // a neighbour steps off the runs' median slope by more than a departure, so a jump or a
    // tone placed a period off starts a run of its own. Not the median of neighbours' slopes: a
    // peak placed between samples leans towards whole samples, and the median of slopes that
    // stall and leap by turns stands a few per cent below the clock's.
    bool LocalSlope(const std::vector<Point>& points, double& slope, double& spread) const;
    // One slope for all the levels, an intercept for each, by least squares.
    static double Fit(const std::vector<std::vector<Point>>& levels,
                      std::vector<double>& intercepts);

    // The jumps and the segments between them, in track_jumps.cpp.

    // Where in RECEIVED, between positions `from` and `to`, the alignment along `a` gives way
    // to the one along `b`: the split that leaves the least residual, each side by its own.
    double Split(double a, double b, double step, double from, double to);
    // Where, from `from` to `from + frames`, the quietest stretch of `frames` of RECEIVED
    // begins.
    double QuietestStart(double from, double frames);
    // Whether RECEIVED's `frames` from `at` are silent beside the sound before them.
    bool Silent(double at, double frames);
    // The latency, in ms, of each second with points, from the points themselves.
    void PerSecond(const std::vector<std::vector<Point>>& levels, LatencyTrack& track);
    // The segments along the lines, each from where RECEIVED's timeline jumped to it, the last
    // to SENT's `frames`, and the jumps between them.
    void AddSegments(const LevelLines& lines, int64_t frames, LatencyTrack& track);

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
    // The channel's fitted filter SENT is followed through, and the SENT frames read either
    // side of a block for it: as many as make a whole number of RECEIVED's samples.
    std::optional<BlockFilter> through_;
    int64_t throughMargin_ = 0;
    // SENT through that filter from frame filteredFrom_ on, and the block asked for last.
    static constexpr int64_t kBlocksFilteredAhead = 32;
    std::vector<double> filtered_;
    int64_t filteredFrom_ = 0;
    int64_t lastFiltered_ = INT64_MIN;
    int wait_ = 0;  // blocks before the far search is tried again
    int nextWait_ = kFirstWideWait;
};

}  // namespace tool
