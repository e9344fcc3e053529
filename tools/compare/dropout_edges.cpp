#include "compare/dropout_edges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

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
// A glitch of other sound reaches beyond a dropout's edge, which the resamplers and the fitted
// filter ring through for a few milliseconds, by more than the judge's chunk (10 ms); the
// silent runs a stretch of other sound holds fill less than half of it.
constexpr double kLongestEdgeMs = 10;
constexpr double kPausedShare = 0.5;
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

struct SilentRun {
    size_t start = 0;
    size_t length = 0;
};

// The longest run of `x`'s samples no louder than `quiet`, the first of those as long.
SilentRun LongestSilence(const std::vector<double>& x, double quiet) {
    SilentRun best;
    for (size_t i = 0; i < x.size();) {
        if (std::fabs(x[i]) > quiet) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < x.size() && std::fabs(x[j]) <= quiet) ++j;
        if (j - i > best.length) best.start = i, best.length = j - i;
        i = j;
    }
    return best;
}

// Where a silence that runs on to RECEIVED's frame `end` of `channel` ends, followed at most
// kLongestSeconds: a stretch read around an event holds only the start of a long dropout.
int64_t SilenceEnd(Recording& received, int64_t end, uint32_t channel, double quiet) {
    std::vector<double> more;
    const int64_t last = std::min(end + static_cast<int64_t>(kLongestSeconds * received.Rate()),
                                  static_cast<int64_t>(received.Frames()));
    for (bool silent = true; silent && end < last;) {
        received.ReadChannel(end, 4096, channel, more);
        size_t k = 0;
        while (k < more.size() && std::fabs(more[k]) <= quiet) ++k;
        end += static_cast<int64_t>(k);
        silent = k == more.size();
    }
    return std::min(end, static_cast<int64_t>(received.Frames()));
}

// SENT's frames [first, last), between samples.
struct SentStretch {
    double first;
    double last;
};

// The part of SENT's frames [first, last) of `match`'s channel a silent run in RECEIVED is a
// dropout of, or none where SENT has no sound there: only where SENT has sound is RECEIVED's
// silence a dropout.
std::optional<SentStretch> Sounded(Recording& sent, const ChannelMatch& match, double first,
                                   double last, double quiet) {
    std::vector<double> s;
    sent.ReadChannel(static_cast<int64_t>(std::ceil(first)),
                     static_cast<size_t>(std::max(0.0, last - std::ceil(first))), match.sent - 1,
                     s);
    const double gain = std::pow(10.0, match.gainDb / 20);
    size_t a = 0, b = s.size();
    while (a < b && std::fabs(s[a]) * gain <= kSoundOverSilence * quiet) ++a;
    while (b > a && std::fabs(s[b - 1]) * gain <= kSoundOverSilence * quiet) --b;
    if (b <= a) return std::nullopt;
    // SENT's sound starts or ends within the run: the dropout is from the run's start, or
    // to its end, where SENT's sound was already going or still is.
    const double from =
        a > kSoundGap * sent.Rate() ? std::ceil(first) + static_cast<double>(a) : first;
    const double to =
        s.size() - b > kSoundGap * sent.Rate() ? std::ceil(first) + static_cast<double>(b) : last;
    return SentStretch{from, to};
}

// The dropout RECEIVED's longest silent run around `event` is, if it is one; `x` holds what was
// read of RECEIVED.
std::optional<Span> DropoutAround(Recording& sent, Recording& received, const Comparison& result,
                                  const Span& event, double step, std::vector<double>& x) {
    const double frame = event.startMs / 1000 * sent.Rate();
    const Segment* segment = SegmentAt(result, frame);
    if (segment == nullptr || event.channel == 0 || event.lengthMs <= 0) return std::nullopt;
    const ChannelMatch& match = result.channels[event.channel - 1];
    const double quiet = std::min(kSilentLevel, kSilentOverFloor * match.floorRms);
    const double around = kAroundSeconds * received.Rate();
    const double at = segment->latency + frame * step;
    const int64_t from = static_cast<int64_t>(std::floor(at - around));
    const size_t count = static_cast<size_t>(2 * around + event.lengthMs / 1000 * received.Rate());
    received.ReadChannel(from, count, event.channel - 1, x);
    // The longest silent run in the stretch, followed past its end.
    const SilentRun run = LongestSilence(x, quiet);
    if (run.length < kShortestSeconds * received.Rate()) return std::nullopt;
    int64_t end = from + static_cast<int64_t>(run.start + run.length);
    if (run.start + run.length == x.size()) {
        end = SilenceEnd(received, end, event.channel - 1, quiet);
    }
    const double start = static_cast<double>(from + static_cast<int64_t>(run.start));
    const double first = (start - segment->latency) / step;
    const double last = (static_cast<double>(end) - segment->latency) / step;
    const std::optional<SentStretch> sounded = Sounded(sent, match, first, last, quiet);
    if (!sounded) return std::nullopt;
    return Span{1000 * sounded->first / sent.Rate(),
                1000 * (sounded->last - sounded->first) / sent.Rate(), event.channel, "dropout"};
}

// One dropout for each silent run: the runs found from several events, each channel's in
// order, joined where they overlap or come within kEdgeMs.
std::vector<Span> JoinedRuns(std::vector<Span> found) {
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
    return runs;
}

bool Touches(const Span& run, const Span& e) {
    return run.channel == e.channel && e.startMs + e.lengthMs > run.startMs - kEdgeMs &&
           e.startMs < run.startMs + run.lengthMs + kEdgeMs;
}

bool Within(const Span& run, const Span& e) {
    return run.channel == e.channel && run.startMs >= e.startMs - kEdgeMs &&
           run.startMs + run.lengthMs <= e.startMs + e.lengthMs + kEdgeMs;
}

// Whether glitch `e` is other sound in SENT's place rather than the edges of the silent runs it
// touches: longer than an edge, with every run it touches inside it, and those filling less
// than half of it. Such runs are that sound's own pauses.
bool PausedDeparture(const Span& e, const std::vector<Span>& runs) {
    if (e.lengthMs <= kLongestEdgeMs) return false;
    double silent = 0;
    for (const Span& run : runs) {
        if (!Touches(run, e)) continue;
        if (!Within(run, e)) return false;
        silent += run.lengthMs;
    }
    return silent < kPausedShare * e.lengthMs;
}

// The runs for `result`'s dropouts, with those of its events that lie at a run's edges or
// within it left out, but for the glitches the runs are the pauses of.
void ReplaceByRuns(const std::vector<Span>& runs, Comparison& result) {
    std::vector<Span> paused;
    for (const Span& e : result.glitches) {
        if (PausedDeparture(e, runs)) paused.push_back(e);
    }
    auto inPaused = [&](const Span& e) {
        return std::any_of(paused.begin(), paused.end(),
                           [&](const Span& p) { return Within(e, p); });
    };
    auto atRun = [&](const Span& e) {
        return std::any_of(runs.begin(), runs.end(),
                           [&](const Span& run) { return Touches(run, e); });
    };
    std::vector<Span> dropouts, glitches;
    for (const Span& run : runs) {
        if (!inPaused(run)) dropouts.push_back(run);
    }
    for (const Span& e : result.dropouts) {
        if (!atRun(e) && !inPaused(e)) dropouts.push_back(e);
    }
    for (const Span& e : result.glitches) {
        if (PausedDeparture(e, runs) || !atRun(e)) glitches.push_back(e);
    }
    std::stable_sort(dropouts.begin(), dropouts.end(),
                     [](const Span& a, const Span& b) { return a.startMs < b.startMs; });
    result.dropouts = dropouts;
    result.glitches = glitches;
}

}  // namespace

void PlaceDropouts(Recording& sent, Recording& received, Comparison& result) {
    const double step = received.Rate() / sent.Rate() * (1 + result.drift);
    std::vector<Span> found;
    std::vector<Span> events = result.dropouts;
    events.insert(events.end(), result.glitches.begin(), result.glitches.end());
    std::vector<double> x;
    for (const Span& event : events) {
        const std::optional<Span> dropout = DropoutAround(sent, received, result, event, step, x);
        if (dropout) found.push_back(*dropout);
    }
    if (found.empty()) return;
    // One dropout for each silent run, and no event at its edges or within it.
    ReplaceByRuns(JoinedRuns(std::move(found)), result);
}

}  // namespace tool
