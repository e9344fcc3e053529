#include "compare/period_edges.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "compare/latency_search.h"

namespace tool {
namespace {

// SENT's period is looked for in this many frames from its middle, up to this many frames long.
constexpr size_t kPeriodWindow = 4096;
constexpr size_t kLongestPeriod = 2048;
constexpr size_t kShortestPeriod = 2;
// A lag whose correlation coefficient is this high repeats SENT.
constexpr double kRepeats = 0.95;
// Each edge is judged over this long either side of it.
constexpr double kEdgeSeconds = 0.02;
// Counts of half periods are tried this far either way, at most.
constexpr double kMostShiftSeconds = 1;
// The best count must leave this much less residual than the next best (1 dB).
constexpr double kClearlyBest = 1.26;

// The last frame of SENT with sound, or -1.
int64_t LastSound(Recording& file) {
    const size_t block = static_cast<size_t>(file.Rate());
    Planar frames;
    for (int64_t end = static_cast<int64_t>(file.Frames()); end > 0;
         end -= static_cast<int64_t>(block)) {
        const int64_t at = std::max<int64_t>(0, end - static_cast<int64_t>(block));
        const size_t count = static_cast<size_t>(end - at);
        file.Read(at, count, frames);
        for (size_t i = count; i-- > 0;) {
            for (const std::vector<double>& channel : frames) {
                if (std::fabs(channel[i]) > kSoundLevel) return at + static_cast<int64_t>(i);
            }
        }
    }
    return -1;
}

// SENT's period in frames, between samples, from channel `channel`'s middle; 0 if it has none.
double Period(Recording& sent, uint32_t channel, int64_t first, int64_t last) {
    if (last - first < static_cast<int64_t>(kPeriodWindow + kLongestPeriod)) return 0;
    std::vector<double> x;
    sent.ReadChannel((first + last) / 2 - static_cast<int64_t>(kPeriodWindow),
                     kPeriodWindow + kLongestPeriod, channel, x);
    auto coefficient = [&](size_t lag) {
        double dot = 0, a = 0, b = 0;
        for (size_t t = 0; t < kPeriodWindow; ++t) {
            dot += x[t] * x[t + lag];
            a += x[t] * x[t];
            b += x[t + lag] * x[t + lag];
        }
        return dot / std::sqrt(std::max(1e-300, a * b));
    };
    std::vector<double> c(kLongestPeriod + 1, 0.0);
    for (size_t lag = 1; lag <= kLongestPeriod; ++lag) c[lag] = coefficient(lag);
    for (size_t lag = kShortestPeriod; lag < kLongestPeriod; ++lag) {
        if (c[lag] >= kRepeats && c[lag] >= c[lag - 1] && c[lag] >= c[lag + 1]) {
            const double bend = c[lag - 1] - 2 * c[lag] + c[lag + 1];
            const double offset = bend < 0 ? 0.5 * (c[lag - 1] - c[lag + 1]) / bend : 0;
            return static_cast<double>(lag) + std::clamp(offset, -0.5, 0.5);
        }
    }
    return 0;
}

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
    const double period = Period(sent, channels[0].sent - 1, first, last);
    if (period <= 0) return placement;
    const double step = received.Rate() / sent.Rate() * (1 + track.drift);
    const double latency = track.segments[0].latency;
    const double reach = std::min(reachSeconds, kMostShiftSeconds) * received.Rate();
    // Half periods: a sine half a period off is the sine inverted, which the search, blind to
    // polarity, takes as well.
    const double shift = period * step / 2;
    const int most = static_cast<int>(reach / shift);
    EdgeResidual residual(sent, received, channels, step, {first, last + 1});
    residual.Load(latency - most * shift, latency + most * shift);
    double best = -1, next = -1;
    int bestCount = 0;
    for (int count = -most; count <= most; ++count) {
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

}  // namespace tool
