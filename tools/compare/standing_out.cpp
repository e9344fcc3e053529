#include "compare/standing_out.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "compare/aligned_stream.h"
#include "compare/pair_stretch.h"
#include "signal/block_filter.h"
#include "util/text_format.h"

namespace tool {
namespace {

// The residual either side a departure is measured against: longer than a filter's or a
// resampler's ringing where SENT changes fast, shorter than the steady sound around. Departures
// of one channel closer than this are one, a fault reported in pieces judged whole.
constexpr double kAsideSeconds = 0.02;
// A departure stands out where its mean square stands this far (20 dB) above that of the residual
// either side: the rise the judge asks of a block over the level around it. Where less than half
// the stretch either side lies in the segment (a jump, the file's ends), there is too little
// around to judge by, and the departure stands.
constexpr double kStandsOut = 100;
constexpr double kLeastAround = 0.5;

struct Cluster {
    size_t channel;  // RECEIVED's, from 0
    int64_t first;   // SENT's frames [first, end)
    int64_t end;
    std::vector<size_t> spans;  // into the comparison's glitches
};

std::vector<Cluster> Clusters(const std::vector<Span>& glitches, double rate) {
    const auto aside = static_cast<int64_t>(kAsideSeconds * rate);
    std::vector<size_t> order(glitches.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Span &x = glitches[a], &y = glitches[b];
        return x.channel != y.channel ? x.channel < y.channel : x.startMs < y.startMs;
    });
    std::vector<Cluster> clusters;
    for (size_t i : order) {
        const Span& span = glitches[i];
        const auto first = static_cast<int64_t>(std::floor(span.startMs / 1000 * rate));
        const auto end =
            std::max(first + 1,
                     static_cast<int64_t>(std::ceil((span.startMs + span.lengthMs) / 1000 * rate)));
        Cluster* last = clusters.empty() ? nullptr : &clusters.back();
        if (last != nullptr && last->channel == span.channel - 1 && first - last->end <= aside) {
            last->end = std::max(last->end, end);
            last->spans.push_back(i);
        } else {
            clusters.push_back({span.channel - 1, first, end, {i}});
        }
    }
    return clusters;
}

// Whether SENT's frames [first, end) of RECEIVED channel `channel` meet a stretch the judge
// found departing altogether, or a dropout of that channel.
bool NothingAroundToJudgeBy(const Comparison& result, const std::vector<FrameRange>& departed,
                            size_t channel, int64_t first, int64_t end, double rate) {
    for (const FrameRange& range : departed) {
        if (range.first < end && range.end > first) return true;
    }
    for (const Span& dropout : result.dropouts) {
        if (dropout.channel != channel + 1) continue;
        const double from = dropout.startMs / 1000 * rate;
        const double to = (dropout.startMs + dropout.lengthMs) / 1000 * rate;
        if (from < static_cast<double>(end) && to > static_cast<double>(first)) return true;
    }
    return false;
}

class Surroundings {
  public:
    Surroundings(Recording& sent, Recording& received, const Filters& filters,
                 const Comparison& result)
        : sent_(sent), received_(received), result_(result) {
        for (const Filter& filter : filters) through_.emplace_back(filter.taps, filter.centre);
    }

    // Whether the cluster's residual stands kStandsOut above that of the kAsideSeconds either
    // side within `segment`.
    bool StandsOut(const Cluster& c, const Segment& segment) {
        const auto aside = static_cast<int64_t>(kAsideSeconds * sent_.Rate());
        const int64_t from = std::max(segment.first, c.first - aside);
        const int64_t to = std::min(segment.end, c.end + aside);
        const int64_t first = std::max(from, c.first), end = std::min(to, c.end);
        const int64_t around = (to - from) - (end - first);
        if (end <= first || static_cast<double>(around) < kLeastAround * 2 * aside) return true;
        const double step = received_.Rate() / sent_.Rate() * (1 + result_.drift);
        const PairStretch stretch =
            StretchAlong(sent_, received_, result_, segment.latency, step, from, to);
        const std::vector<double>& r = stretch.received[c.channel];
        through_[c.channel].Apply(stretch.sent[c.channel], r.size(), AlignedStream::kMargin,
                                  fitted_);
        double inside = 0, outside = 0;
        for (size_t t = 0; t < r.size(); ++t) {
            const double e = r[t] - fitted_[t];
            const auto frame = from + static_cast<int64_t>(t);
            (frame >= first && frame < end ? inside : outside) += e * e;
        }
        return inside / static_cast<double>(end - first) >=
               kStandsOut * outside / static_cast<double>(around);
    }

  private:
    Recording& sent_;
    Recording& received_;
    const Comparison& result_;
    std::vector<BlockFilter> through_;
    std::vector<double> fitted_;
};

}  // namespace

void KeepWhatStandsOut(Recording& sent, Recording& received, const Filters& filters,
                       const std::vector<FrameRange>& departed, Comparison& result) {
    if (result.glitches.empty()) return;
    const double rate = sent.Rate();
    const std::vector<Cluster> clusters = Clusters(result.glitches, rate);
    Surroundings surroundings(sent, received, filters, result);
    std::vector<bool> dropped(result.glitches.size(), false);
    size_t droppedSpans = 0, droppedClusters = 0;
    const auto aside = static_cast<int64_t>(kAsideSeconds * rate);
    for (const Cluster& c : clusters) {
        if (NothingAroundToJudgeBy(result, departed, c.channel, c.first - aside, c.end + aside,
                                   rate)) {
            continue;
        }
        for (const Segment& segment : result.segments) {
            if (c.first < segment.first || c.first >= segment.end) continue;
            if (surroundings.StandsOut(c, segment)) break;
            for (size_t i : c.spans) dropped[i] = true;
            droppedSpans += c.spans.size();
            ++droppedClusters;
            break;
        }
    }
    std::vector<Span> kept;
    for (size_t i = 0; i < result.glitches.size(); ++i) {
        if (!dropped[i]) kept.push_back(result.glitches[i]);
    }
    result.decisions.push_back(
        {"standing out",
         droppedSpans == 0
             ? Printed("each of %zu clicks and glitches stands 20 dB above the residual within "
                       "20 ms either side, or beside a dropout or a departure",
                       result.glitches.size())
             : Printed("%zu of %zu clicks and glitches (%zu stretches) stand less than 20 dB "
                       "above the residual within 20 ms either side: the fitted filter's own "
                       "error where SENT changes fast, not damage",
                       droppedSpans, result.glitches.size(), droppedClusters)});
    result.glitches = std::move(kept);
}

}  // namespace tool
