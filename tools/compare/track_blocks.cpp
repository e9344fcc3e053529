// The latency track's blocks of SENT placed in RECEIVED, each near where the last one stood,
// and farther where a jump of RECEIVED's timeline took it away (track_follower.h).

#include <algorithm>
#include <cmath>
#include <utility>

#include "compare/correlation_peak.h"
#include "compare/track_follower.h"
#include "signal/fft.h"
#include "signal/lag_sums.h"

namespace tool {
namespace {

// A block quieter than this mean square (-70 dBFS) places nothing.
constexpr double kLeastBlockEnergy = 1e-7;
// RECEIVED samples either side of the prediction searched, beyond what the drift allows.
constexpr double kNarrowReach = 6;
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
// RECEIVED's stretch holds a block only where its energy is at least this part of the block's
// (-60 dB).
constexpr double kLeastHeard = 1e-6;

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

// The first difference of x from its second sample on, in floats, for Correlate; or, `plain`,
// x itself from its second sample on.
void FloatDifferences(const std::vector<double>& x, bool plain, std::vector<float>& d) {
    d.resize(x.size() > 0 ? x.size() - 1 : 0);
    for (size_t i = 0; i + 1 < x.size(); ++i) {
        d[i] = static_cast<float>(plain ? x[i + 1] : x[i + 1] - x[i]);
    }
}

}  // namespace

std::vector<double> TrackFollower::SentBlock(int64_t first) {
    if (through_) return FilteredBlock(first);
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

std::vector<double> TrackFollower::FilteredBlock(int64_t first) {
    if (sent_.Rate() != received_.Rate()) {
        const auto frames = static_cast<size_t>(throughMargin_) * 2 + block_ + 1;
        std::vector<double> s = std::move(StretchAtRate(sent_, first - 1 - throughMargin_, frames,
                                                        received_.Rate())[sentChannel_]);
        const auto margin =
            static_cast<size_t>(std::llround(static_cast<double>(throughMargin_) * ratio_));
        std::vector<double> out;
        if (s.size() <= 2 * margin) return out;
        through_->Apply(s, s.size() - 2 * margin, margin, out);
        for (double& v : out) v *= sign_;
        return out;
    }
    // The block and the frame before it, from the stretch filtered last where it holds them.
    // Blocks followed one after another are filtered many at a time: one transform then serves
    // what a block alone would leave half of unused.
    const auto block = static_cast<int64_t>(block_);
    const int64_t from = first - 1;
    const bool held = from >= filteredFrom_ &&
                      from + block + 1 <= filteredFrom_ + static_cast<int64_t>(filtered_.size());
    if (!held) {
        const int64_t blocks = first == lastFiltered_ + block ? kBlocksFilteredAhead : 1;
        const size_t margin = static_cast<size_t>(throughMargin_);
        std::vector<double> s;
        sent_.ReadChannel(from - throughMargin_,
                          2 * margin + static_cast<size_t>(blocks * block) + 1, sentChannel_, s);
        through_->Apply(s, s.size() - 2 * margin, margin, filtered_);
        filteredFrom_ = from;
    }
    lastFiltered_ = first;
    const auto at = filtered_.begin() + (from - filteredFrom_);
    std::vector<double> out(at, at + block + 1);
    for (double& v : out) v *= sign_;
    return out;
}

bool TrackFollower::Place(const std::vector<double>& s, double predicted, double reach, bool wide,
                          double& position) {
    // Differences whiten most sound, and place its peak sharply; through the channel's filter,
    // plainly (DifferencesUnless).
    const bool plain = through_.has_value();
    const std::vector<double> ds = DifferencesUnless(plain, s);
    // Correlation samples beyond the reach either way, that place the peak between two.
    const double padded = reach + kPlacingLags;
    const int64_t from = static_cast<int64_t>(std::floor(predicted - padded));
    const size_t span = ds.size() + static_cast<size_t>(2 * padded) + 2;
    received_.ReadChannel(from - 1, span + 1, receivedChannel_, r_);
    const std::vector<double> dr = DifferencesUnless(plain, r_);
    const size_t lags = span - ds.size() + 1;
    std::vector<double> c(lags, 0.0);
    // Near, only the lags searched at first, and those that place the best between two
    // samples once it is known.
    const bool near = !wide && lags <= 160;
    if (near) {
        FloatDifferences(s, plain, sentFloats_);
        FloatDifferences(r_, plain, receivedFloats_);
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
        Correlate(sentFloats_, receivedFloats_, lags - kPlacingLags, best + kPlacingLags + 1, sums_,
                  c);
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

bool TrackFollower::PlaceFarther(const std::vector<double>& s, double predicted, double& position) {
    const double wideReach = std::min(settings_.maxLatency, kWideReachSeconds) * received_.Rate();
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

void TrackFollower::Track(const Line* line, int64_t from, int64_t to, std::vector<Point>& points) {
    // From block to block the lag moves as the drift searched with it says, to within its
    // doubt. Where blocks with sound stop being placed there, a stretch may have been lost or
    // played again: the search widens as the misses go on, at the pace the largest drift
    // allowed would move the lag, so that a tone's blocks are placed again a period from where
    // they went and the slip is sized from there.
    const double step = ratio_ * (1 + placement_.drift);
    const double doubt = placement_.driftDoubt;
    const double mostDrift = settings_.maxDriftPpm * 1e-6;
    double missed = 0;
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
                 : lastPosition + (static_cast<double>(first) - lastSent) * step;
        const double reach =
            line ? kNarrowReach + kSlopeDisagreement * line->spread * std::fabs(middle)
                 : kNarrowReach +
                       (doubt * std::fabs(middle - lastSent) + mostDrift * missed) * ratio_;
        double position = 0;
        bool placed = Place(s, predicted, reach, false, position);
        if (!placed && !line && Heard(predicted, s.size()))
            placed = PlaceFarther(s, predicted, position);
        if (!placed) {
            missed += static_cast<double>(block_);
            continue;
        }
        missed = 0;
        // One lag for the block lines its middle up best.
        const double at = position + static_cast<double>(block_) / 2 * ratio_;
        points.push_back({middle, at});
        lastSent = static_cast<double>(first);
        lastPosition = position;
    }
}

bool TrackFollower::TrackAgain(const Line& line, int64_t from, int64_t to,
                               std::vector<Point>& points) {
    std::vector<Point> again;
    Track(&line, from, to, again);
    if (static_cast<double>(again.size()) <
        kLeastAnchoredPart * static_cast<double>(points.size())) {
        return false;
    }
    points = std::move(again);
    return true;
}

bool TrackFollower::Heard(double at, size_t count) {
    received_.ReadChannel(static_cast<int64_t>(at), count, receivedChannel_, r_);
    return Energy(r_) > kLeastBlockEnergy * static_cast<double>(count);
}

}  // namespace tool
