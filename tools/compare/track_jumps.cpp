// The latency track cut at its jumps, each placed to the frame by which of the two alignments
// explains RECEIVED there, into the segments between them (track_follower.h).

#include <algorithm>
#include <cmath>

#include "compare/correlation_peak.h"
#include "compare/track_follower.h"
#include "util/arithmetic.h"

namespace tool {
namespace {

// RECEIVED's region the jump is looked for in: this much beyond the blocks either side of it.
constexpr double kSplitMarginSeconds = 0.005;
// Inserted RECEIVED below this RMS against the sound around it is a gap.
constexpr double kGapLevel = 0.03;

}  // namespace

double TrackFollower::Split(double a, double b, double step, double from, double to) {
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
        Planar s =
            StretchAtRate(sent_, first, static_cast<size_t>(static_cast<double>(n) / ratio_) + 4,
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

double TrackFollower::QuietestStart(double from, double frames) {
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

bool TrackFollower::Silent(double at, double frames) {
    const size_t n = static_cast<size_t>(std::max(1.0, std::floor(frames)));
    std::vector<double> inserted, before;
    received_.ReadChannel(static_cast<int64_t>(std::ceil(at)), n, receivedChannel_, inserted);
    received_.ReadChannel(static_cast<int64_t>(at) - static_cast<int64_t>(block_), block_,
                          receivedChannel_, before);
    return Energy(inserted) / static_cast<double>(n) <
           Sq(kGapLevel) * Energy(before) / static_cast<double>(block_);
}

void TrackFollower::PerSecond(const std::vector<std::vector<Point>>& levels, LatencyTrack& track) {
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

void TrackFollower::AddSegments(const LevelLines& lines, int64_t frames, LatencyTrack& track) {
    const std::vector<std::vector<Point>>& levels = lines.levels;
    const std::vector<double>& intercepts = lines.intercepts;
    const double step = lines.step;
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
        first =
            static_cast<int64_t>(std::ceil((split + (gap ? shift : 0) - intercepts[k + 1]) / step));
        const double sentAt = (split - intercepts[k]) / step;
        TimelineJump jump;
        jump.startMs = 1000 * sentAt / sent_.Rate();
        jump.frames = std::fabs(shift) / step;
        jump.kind = shift < 0 ? "skip" : gap ? "gap" : "repeat";
        track.jumps.push_back(jump);
    }
    track.segments.push_back({std::max<int64_t>(0, first), frames, intercepts.back()});
}

}  // namespace tool
