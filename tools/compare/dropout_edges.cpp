#include "compare/dropout_edges.h"

#include <algorithm>
#include <cmath>

namespace tool {
namespace {

// RECEIVED is silent at most this many times its residual's floor, and at most at -60 dBFS.
constexpr double kSilentOverFloor = 4;
constexpr double kSilentLevel = 1e-3;
// SENT has sound at this many times RECEIVED's silence; a stretch of SENT without it this long
// or longer at either end of the run is left out of the dropout.
constexpr double kSoundOverSilence = 10;
constexpr double kSoundGap = 0.002;
// A silent run is a dropout from this long on.
constexpr double kShortestSeconds = 0.001;
// RECEIVED is looked at this far around each event.
constexpr double kAroundSeconds = 0.004;
// Events this close to a dropout are its edges.
constexpr double kEdgeMs = 1;
// A run is followed at most this far.
constexpr double kLongestSeconds = 600;

const Segment* SegmentAt(const Comparison& c, double frame) {
    for (const Segment& segment : c.segments) {
        if (frame >= static_cast<double>(segment.first) &&
            frame < static_cast<double>(segment.end)) {
            return &segment;
        }
    }
    return nullptr;
}

}  // namespace

void PlaceDropouts(Recording& sent, Recording& received, Comparison& result) {
    const double step = received.Rate() / sent.Rate() * (1 + result.drift);
    std::vector<Span> found;
    std::vector<Span> events = result.dropouts;
    events.insert(events.end(), result.glitches.begin(), result.glitches.end());
    std::vector<double> x;
    for (const Span& event : events) {
        const double frame = event.startMs / 1000 * sent.Rate();
        const Segment* segment = SegmentAt(result, frame);
        if (segment == nullptr || event.channel == 0 || event.lengthMs <= 0) continue;
        const ChannelMatch& match = result.channels[event.channel - 1];
        const double quiet = std::min(kSilentLevel, kSilentOverFloor * match.floorRms);
        const double around = kAroundSeconds * received.Rate();
        const double at = segment->latency + frame * step;
        const int64_t from = static_cast<int64_t>(std::floor(at - around));
        const size_t count =
            static_cast<size_t>(2 * around + event.lengthMs / 1000 * received.Rate());
        received.ReadChannel(from, count, event.channel - 1, x);
        // The longest silent run in the stretch, followed past its end.
        size_t bestStart = 0, bestLength = 0;
        for (size_t i = 0; i < x.size();) {
            if (std::fabs(x[i]) > quiet) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < x.size() && std::fabs(x[j]) <= quiet) ++j;
            if (j - i > bestLength) bestStart = i, bestLength = j - i;
            i = j;
        }
        if (bestLength < kShortestSeconds * received.Rate()) continue;
        int64_t end = from + static_cast<int64_t>(bestStart + bestLength);
        if (bestStart + bestLength == x.size()) {
            std::vector<double> more;
            const int64_t last =
                std::min(end + static_cast<int64_t>(kLongestSeconds * received.Rate()),
                         static_cast<int64_t>(received.Frames()));
            for (bool silent = true; silent && end < last;) {
                received.ReadChannel(end, 4096, event.channel - 1, more);
                size_t k = 0;
                while (k < more.size() && std::fabs(more[k]) <= quiet) ++k;
                end += static_cast<int64_t>(k);
                silent = k == more.size();
            }
            end = std::min(end, static_cast<int64_t>(received.Frames()));
        }
        // Only where SENT has sound is RECEIVED's silence a dropout.
        const double start = static_cast<double>(from + static_cast<int64_t>(bestStart));
        const double first = (start - segment->latency) / step;
        const double last = (static_cast<double>(end) - segment->latency) / step;
        std::vector<double> s;
        sent.ReadChannel(static_cast<int64_t>(std::ceil(first)),
                         static_cast<size_t>(std::max(0.0, last - std::ceil(first))),
                         match.sent - 1, s);
        const double gain = std::pow(10.0, match.gainDb / 20);
        size_t a = 0, b = s.size();
        while (a < b && std::fabs(s[a]) * gain <= kSoundOverSilence * quiet) ++a;
        while (b > a && std::fabs(s[b - 1]) * gain <= kSoundOverSilence * quiet) --b;
        if (b <= a) continue;
        // SENT's sound starts or ends within the run: the dropout is from the run's start, or
        // to its end, where SENT's sound was already going or still is.
        const double from0 =
            a > kSoundGap * sent.Rate() ? std::ceil(first) + static_cast<double>(a) : first;
        const double to0 = s.size() - b > kSoundGap * sent.Rate()
                               ? std::ceil(first) + static_cast<double>(b)
                               : last;
        found.push_back({1000 * from0 / sent.Rate(), 1000 * (to0 - from0) / sent.Rate(),
                         event.channel, "dropout"});
    }
    if (found.empty()) return;
    // One dropout for each silent run, and no event at its edges or within it.
    std::sort(found.begin(), found.end(), [](const Span& a, const Span& b) {
        return a.channel != b.channel ? a.channel < b.channel : a.startMs < b.startMs;
    });
    std::vector<Span> runs;
    for (const Span& run : found) {
        if (!runs.empty() && runs.back().channel == run.channel &&
            run.startMs < runs.back().startMs + runs.back().lengthMs + kEdgeMs) {
            const double end =
                std::max(runs.back().startMs + runs.back().lengthMs, run.startMs + run.lengthMs);
            runs.back().lengthMs = end - runs.back().startMs;
            continue;
        }
        runs.push_back(run);
    }
    auto within = [&](const Span& e) {
        for (const Span& run : runs) {
            if (run.channel == e.channel && e.startMs + e.lengthMs > run.startMs - kEdgeMs &&
                e.startMs < run.startMs + run.lengthMs + kEdgeMs) {
                return true;
            }
        }
        return false;
    };
    std::vector<Span> dropouts = runs, glitches;
    for (const Span& e : result.dropouts) {
        if (!within(e)) dropouts.push_back(e);
    }
    for (const Span& e : result.glitches) {
        if (!within(e)) glitches.push_back(e);
    }
    std::stable_sort(dropouts.begin(), dropouts.end(),
                     [](const Span& a, const Span& b) { return a.startMs < b.startMs; });
    result.dropouts = dropouts;
    result.glitches = glitches;
}

}  // namespace tool
