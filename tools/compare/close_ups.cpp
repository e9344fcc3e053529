#include "compare/close_ups.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "compare/aligned_stream.h"
#include "signal/block_filter.h"
#include "util/text_format.h"

namespace tool {
namespace {

// Shown before and after an event, and of a long one no more than its start.
constexpr double kAsideMs = 3;
constexpr double kLongestShownMs = 20;

struct Event {
    double startMs, lengthMs;
    uint32_t channel;  // RECEIVED's, from 1; 0 for a timeline jump
    std::string title;
};

// Every event in SENT's time order, a timeline jump among those of the channels.
std::vector<Event> EventsInOrder(const Comparison& c) {
    std::vector<Event> events;
    for (const std::vector<Span>* list : {&c.dropouts, &c.glitches}) {
        for (const Span& span : *list) {
            events.push_back({span.startMs, span.lengthMs, span.channel,
                              Printed("%s in recv %u at %.1f ms, %.1f ms long", span.kind.c_str(),
                                      span.channel, span.startMs, span.lengthMs)});
        }
    }
    for (const TimelineJump& jump : c.timeline) {
        events.push_back({jump.startMs, 0, 0,
                          Printed("%s at %.1f ms, %.0f frames %s", jump.kind.c_str(), jump.startMs,
                                  jump.frames, jump.kind == "skip" ? "lost" : "played again")});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.startMs < b.startMs; });
    return events;
}

// The channel pair it concerns: a jump's is the first.
size_t PairOf(const Comparison& c, const Event& event) {
    size_t j = 0;
    while (event.channel != 0 && j + 1 < c.channels.size() &&
           c.channels[j].received != event.channel) {
        ++j;
    }
    return j;
}

// The segment the event begins in, its alignment over the whole stretch [first, end): across a
// jump, RECEIVED after it stands apart from SENT.
Segment SegmentAt(const Comparison& c, const Event& event, double rate, int64_t first,
                  int64_t end) {
    Segment segment = c.segments.front();
    const auto at = static_cast<int64_t>(event.startMs / 1000 * rate);
    for (const Segment& s : c.segments) {
        if (s.first <= at) segment = s;
    }
    segment.first = first;
    segment.end = end;
    return segment;
}

// SENT as the channel delivers it: through the filter fitted to it, which the residual was judged
// through, so that the two meet wherever RECEIVED carries SENT; of a pair compared without one,
// at its gain and polarity.
void ReadPair(Recording& sent, Recording& received, const Comparison& c, size_t j,
              const Segment& segment, CloseUp& up) {
    const ChannelMatch& match = c.channels[j];
    const double gain = std::pow(10.0, match.gainDb / 20) * (match.inverted ? -1 : 1);
    std::optional<BlockFilter> through;
    if (j < c.filters.size()) through.emplace(c.filters[j].taps, c.filters[j].centre);
    std::vector<double> fitted;
    AlignedStream stream = StreamOf(sent, received, c, segment);
    stream.Run([&](const Planar& s, const Planar& r, size_t frames, size_t margin) {
        if (through) through->Apply(s[j], frames, margin, fitted);
        for (size_t t = 0; t < frames; ++t) {
            up.sent.push_back(through ? fitted[t] : gain * s[j][margin + t]);
            up.received.push_back(r[j][t]);
        }
    });
}

}  // namespace

std::vector<CloseUp> CloseUps(Recording& sent, Recording& received, const Comparison& c,
                              double fromS, double toS, size_t most) {
    const std::vector<Event> events = EventsInOrder(c);
    std::vector<CloseUp> closeUps;
    const double rate = sent.Rate();
    for (const Event& event : events) {
        if (closeUps.size() == most) break;
        if (event.startMs < 1000 * fromS || (toS > 0 && event.startMs > 1000 * toS)) continue;
        const size_t j = PairOf(c, event);
        const double shownMs = std::min(event.lengthMs, kLongestShownMs);
        const auto first = static_cast<int64_t>(
            std::max(0.0, std::floor((event.startMs - kAsideMs) / 1000 * rate)));
        const auto end = std::min<int64_t>(
            static_cast<int64_t>(sent.Frames()),
            static_cast<int64_t>(std::ceil((event.startMs + shownMs + kAsideMs) / 1000 * rate)));
        if (end <= first || c.segments.empty()) continue;
        const Segment segment = SegmentAt(c, event, rate, first, end);
        CloseUp up;
        up.title = event.title;
        up.timeline = event.channel == 0;
        up.fromMs = 1000 * static_cast<double>(first) / rate;
        up.rate = rate;
        up.eventFromMs = event.startMs;
        up.eventToMs = event.startMs + shownMs;
        ReadPair(sent, received, c, j, segment, up);
        closeUps.push_back(std::move(up));
    }
    return closeUps;
}

}  // namespace tool
