#include "compare/period_edges.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "compare/latency_search.h"
#include "compare/repeat_period.h"
#include "util/text_format.h"

namespace tool {
namespace {

// Each edge is judged over this long either side of it.
constexpr double kEdgeSeconds = 0.02;
// Latencies are tried this far either way, at most, and RECEIVED's samples held for them
// (32 MiB).
constexpr double kMostReachSeconds = 10;
constexpr double kMostHeldSamples = 1 << 22;
// The best count must leave this much less residual than the next best (1 dB).
constexpr double kClearlyBest = 1.26;
// Of the placements a search found nearly as good, each is judged with this many channels.
constexpr size_t kMostJudgedChannels = 4;

// How little a single gain per channel explains of RECEIVED around SENT's edges, with SENT's
// frame t at RECEIVED's position latency + t * step: one less the squared correlation
// coefficient, summed over the channels.
class EdgeResidual {
  public:
    EdgeResidual(Recording& sent, Recording& received, const std::vector<ChannelMatch>& channels,
                 double step, std::vector<int64_t> edges)
        : received_(received), step_(step), edges_(std::move(edges)) {
        half_ = static_cast<int64_t>(kEdgeSeconds * sent.Rate());
        for (const ChannelMatch& match : channels) {
            for (int64_t edge : edges_) {
                std::vector<double> s;
                sent.ReadChannel(edge - half_, static_cast<size_t>(2 * half_), match.sent - 1, s);
                sent_.push_back(s);
            }
        }
        channels_ = channels.size();
    }

    // Reads RECEIVED once for every latency within [lowest, highest].
    void Load(double lowest, double highest) {
        for (size_t e = 0; e < edges_.size(); ++e) {
            const double from = lowest + static_cast<double>(edges_[e] - half_) * step_;
            const double to = highest + static_cast<double>(edges_[e] + half_) * step_;
            const int64_t first = static_cast<int64_t>(std::floor(from)) - 1;
            Planar r;
            received_.Read(std::max<int64_t>(0, first),
                           static_cast<size_t>(std::ceil(to - from)) + 3, r);
            if (first < 0) {
                for (std::vector<double>& c : r)
                    c.insert(c.begin(), static_cast<size_t>(-first), 0.0);
            }
            starts_.push_back(first);
            windows_.push_back(std::move(r));
        }
    }

    double At(double latency) const {
        double left = 0;
        for (size_t j = 0; j < channels_; ++j) {
            double rr = 0, rs = 0, ss = 0;
            for (size_t e = 0; e < edges_.size(); ++e) {
                const std::vector<double>& s = sent_[j * edges_.size() + e];
                const std::vector<double>& r = windows_[e][j];
                for (size_t t = 0; t < s.size(); ++t) {
                    const double at =
                        latency +
                        static_cast<double>(edges_[e] - half_ + static_cast<int64_t>(t)) * step_ -
                        static_cast<double>(starts_[e]);
                    const size_t i = static_cast<size_t>(at);
                    const double f = at - static_cast<double>(i);
                    const double y = i + 1 < r.size() ? r[i] + f * (r[i + 1] - r[i]) : 0;
                    rr += y * y;
                    rs += y * s[t];
                    ss += s[t] * s[t];
                }
            }
            // What a gain leaves unexplained, as a part of both: RECEIVED silent there, or
            // outside the file, explains nothing.
            left += rr > 0 && ss > 0 ? 1 - rs * rs / (rr * ss) : 1;
        }
        return left;
    }

  private:
    Recording& received_;
    double step_;
    std::vector<int64_t> edges_;
    int64_t half_ = 0;
    size_t channels_ = 0;
    std::vector<std::vector<double>> sent_;  // per channel, per edge
    std::vector<int64_t> starts_;
    std::vector<Planar> windows_;
};

}  // namespace

EdgePlacement PlaceByEdges(Recording& sent, Recording& received,
                           const std::vector<ChannelMatch>& channels, const LatencyTrack& track,
                           double reachSeconds) {
    EdgePlacement placement;
    if (track.segments.size() != 1 || channels.empty()) return placement;
    const int64_t first = FirstSound(sent);
    const int64_t last = LastSound(sent);
    if (first < 0 || last <= first) return placement;
    const double period = RepeatPeriod(sent, channels[0].sent - 1, first, last);
    if (period <= 0) return placement;
    placement.periodic = true;
    const double step = received.Rate() / sent.Rate() * (1 + track.drift);
    const double latency = track.segments[0].latency;
    // RECEIVED is held around both edges over the whole reach, every channel: within a budget.
    const double held = kMostHeldSamples / (4.0 * static_cast<double>(received.Channels()));
    const double reach =
        std::min(std::min(reachSeconds, kMostReachSeconds) * received.Rate(), held);
    // Half periods: a sine half a period off is the sine inverted, which the search, blind to
    // polarity, takes as well. Every count that keeps the latency within the search's reach:
    // the search takes any of the peaks alike, and noise picks which.
    const double shift = period * step / 2;
    const int lowest = static_cast<int>(std::ceil((-reach - latency) / shift));
    const int highest = static_cast<int>(std::floor((reach - latency) / shift));
    if (highest < lowest) return placement;
    EdgeResidual residual(sent, received, channels, step, {first, last + 1});
    residual.Load(latency + lowest * shift, latency + highest * shift);
    double best = -1, next = -1;
    int bestCount = 0;
    for (int count = lowest; count <= highest; ++count) {
        const double left = residual.At(latency + count * shift);
        if (best < 0 || left < best) {
            next = best;
            best = left;
            bestCount = count;
        } else if (next < 0 || left < next) {
            next = left;
        }
    }
    placement.shift = bestCount * shift;
    placement.placed = next > kClearlyBest * best;
    return placement;
}

namespace {

// Of `shifts` (RECEIVED samples to add to `latency`, where the first search placed SENT's first
// sample) and none, the one whose placement leaves clearly least around SENT's edges: of a SENT
// that repeats itself after a while, as a drum loop does bar after bar, the first search may take
// any repetition.
EdgePlacement PlaceAmong(Recording& sent, Recording& received,
                         const std::vector<ChannelMatch>& channels, double latency,
                         const std::vector<double>& shifts) {
    EdgePlacement placement;
    if (channels.empty() || shifts.empty()) return placement;
    const int64_t first = FirstSound(sent);
    const int64_t last = LastSound(sent);
    if (first < 0 || last <= first) return placement;
    // A few channels tell a repetition from another as well as all of them, at a part of the
    // cost: each placement is judged at every lag within 10 ms of it.
    const std::vector<ChannelMatch> judged(
        channels.begin(),
        channels.begin() + static_cast<long>(std::min(channels.size(), kMostJudgedChannels)));
    // On one clock from where the search placed SENT, each edge at its best within half an
    // edge's span of it: the clocks' drift moves the line by that much at most between the
    // search's stretch and an edge seconds away.
    const double step = received.Rate() / sent.Rate();
    const double apart = kEdgeSeconds * received.Rate() / 2;
    std::vector<double> tried = {0};
    tried.insert(tried.end(), shifts.begin(), shifts.end());
    std::vector<double> lefts;
    for (double shift : tried) {
        double left = 0;
        for (int64_t edge : {first, last + 1}) {
            EdgeResidual residual(sent, received, judged, step, {edge});
            residual.Load(latency + shift - apart, latency + shift + apart);
            double least = -1;
            for (double d = -std::floor(apart); d <= apart; ++d) {
                const double at = residual.At(latency + shift + d);
                if (least < 0 || at < least) least = at;
            }
            left += least;
        }
        lefts.push_back(left);
    }
    const size_t chosen =
        static_cast<size_t>(std::min_element(lefts.begin(), lefts.end()) - lefts.begin());
    const double best = lefts[chosen];
    // The next best another placement: a maximum beside the best one's, a few samples off, is
    // the same placement.
    double next = -1;
    for (size_t k = 0; k < tried.size(); ++k) {
        if (std::fabs(tried[k] - tried[chosen]) <= apart) continue;
        if (next < 0 || lefts[k] < next) next = lefts[k];
    }
    placement.placed = next < 0 || next > kClearlyBest * best;
    if (placement.placed) placement.shift = tried[chosen];
    return placement;
}

}  // namespace

void FollowAnotherPlacement(Recording& sent, Recording& received, const CompareSettings& settings,
                            const Placement& placement, Comparison& result, LatencyTrack& track) {
    std::vector<double> shifts;
    for (double alternative : placement.alternatives) {
        shifts.push_back(alternative - placement.latency);
    }
    const EdgePlacement among =
        PlaceAmong(sent, received, result.channels, placement.latency, shifts);
    if (!among.placed) return;
    result.ambiguous = false;
    if (among.shift == 0) {
        result.decisions.push_back(
            {"latency search", Printed("of %zu placements nearly as good, SENT's edges line up "
                                       "clearly best at the first",
                                       placement.alternatives.size() + 1)});
        return;
    }
    Placement moved = placement;
    moved.latency += among.shift;
    track = FollowLatency(sent, received, settings, moved);
    result.decisions.push_back(
        {"latency search",
         Printed("of %zu placements nearly as good, SENT's edges line up clearly best with "
                 "its first sample at RECEIVED's %.2f, %.1f ms from the first: followed from "
                 "there",
                 placement.alternatives.size() + 1, moved.latency,
                 1000 * among.shift / received.Rate())});
}

}  // namespace tool
