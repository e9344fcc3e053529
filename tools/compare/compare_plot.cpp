#include "compare/compare_plot.h"

#include <algorithm>
#include <cmath>

#include "compare/aligned_stream.h"
#include "compare/close_ups.h"
#include "compare/compare_panels.h"
#include "formats/replacing_file.h"
#include "plot/stream_plot.h"
#include "plot/svg_plot.h"
#include "util/text_format.h"

namespace tool {
namespace {

// Events drawn up close below the lanes.
constexpr size_t kMostCloseUps = 6;

// 0.5 becomes 16384. Full scale, 1.0, would be 32768, one more than int16_t holds, so it is
// clamped to 32767.
int16_t Rounded(double value) {
    return static_cast<int16_t>(std::clamp(std::lround(value * 32768), -32768L, 32767L));
}

// Where SENT's frame stands in the picture, which shows the segments one after another.
uint64_t ShownFrame(const Comparison& c, double sentFrame) {
    uint64_t shown = 0;
    for (const Segment& segment : c.segments) {
        const double first = static_cast<double>(segment.first);
        if (sentFrame < static_cast<double>(segment.end)) {
            return shown + static_cast<uint64_t>(std::max(0.0, sentFrame - first));
        }
        shown += static_cast<uint64_t>(segment.end - segment.first);
    }
    return shown;
}

std::vector<std::string> LaneNames(const Comparison& c) {
    std::vector<std::string> names;
    for (const ChannelMatch& match : c.channels) {
        names.push_back("sent " + std::to_string(match.sent));
        names.push_back("recv " + std::to_string(match.received));
    }
    return names;
}

// Every span, in time order: a jump of the timeline as one of channel 0.
std::vector<Span> SpansInOrder(const Comparison& c) {
    std::vector<Span> spans = c.dropouts;
    spans.insert(spans.end(), c.glitches.begin(), c.glitches.end());
    for (const TimelineJump& jump : c.timeline) {
        spans.push_back({jump.startMs, 0, 0, jump.kind});
    }
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return a.startMs < b.startMs; });
    return spans;
}

MarkLanes LanesOf(const Comparison& c, uint32_t receivedChannel) {
    for (size_t j = 0; j < c.channels.size(); ++j) {
        if (c.channels[j].received == receivedChannel) {
            return MarkLanes{static_cast<uint16_t>(2 * j), 2};
        }
    }
    return MarkLanes{};
}

// A channel's event marks its two lanes, SENT's and RECEIVED's; a jump of the timeline all.
void MarkSpan(const Comparison& c, const Span& span, uint64_t place, StreamPlot& plot) {
    if (span.channel == 0) {
        plot.MarkAt(place, MarkKind::kProblem, span.kind,
                    Printed("%s in RECEIVED's timeline", span.kind.c_str()));
        return;
    }
    std::string label = Printed("%s, recv %u", span.kind.c_str(), span.channel);
    plot.MarkAt(place, span.kind == "dropout" ? MarkKind::kWarning : MarkKind::kProblem, label,
                Printed("%s in RECEIVED's channel %u, %.1f ms long", span.kind.c_str(),
                        span.channel, span.lengthMs),
                LanesOf(c, span.channel));
}

// SENT's lane beside RECEIVED's, channel by channel.
void Interleave(const Planar& s, const Planar& r, size_t frames, size_t margin, size_t channels,
                std::vector<int16_t>& samples) {
    samples.resize(frames * channels * 2);
    for (size_t t = 0; t < frames; ++t) {
        for (size_t j = 0; j < channels; ++j) {
            samples[(t * channels + j) * 2] = Rounded(s[j][t + margin]);
            samples[(t * channels + j) * 2 + 1] = Rounded(r[j][t]);
        }
    }
}

// The segments one after another, as RECEIVED holds them, each span marked at the frame it
// starts in the picture.
void DrawLanes(Recording& sent, Recording& received, const Comparison& c,
               const ProgressSink& progress, StreamPlot& plot) {
    const size_t channels = c.channels.size();
    const std::vector<Span> spans = SpansInOrder(c);
    size_t next = 0;
    std::vector<int16_t> samples;
    PassProgress drawing(progress, "drawing", c.comparedSeconds * sent.Rate());
    uint64_t shown = 0;
    for (const Segment& segment : c.segments) {
        AlignedStream stream = StreamOf(sent, received, c, segment);
        uint64_t frame = static_cast<uint64_t>(segment.first);
        stream.Run([&](const Planar& s, const Planar& r, size_t frames, size_t margin) {
            Interleave(s, r, frames, margin, channels, samples);
            const uint64_t end = frame + frames;
            for (; next < spans.size(); ++next) {
                const Span& span = spans[next];
                auto at = static_cast<uint64_t>(std::max(0.0, span.startMs / 1000 * sent.Rate()));
                if (at >= end) break;
                MarkSpan(c, span, shown + (at > frame ? at - frame : 0), plot);
            }
            plot.Frames(samples.data(), frames);
            frame = end;
            shown += frames;
            drawing.Add(frames);
        });
    }
}

}  // namespace

bool WriteComparePlot(const std::string& path, Recording& sent, Recording& received,
                      const Comparison& c, const std::string& title, size_t width,
                      const PlotWindow& window, Failure& failure, const ProgressSink& progress) {
    const uint64_t from = ShownFrame(c, window.from * sent.Rate());
    const uint64_t to = window.to > 0 ? ShownFrame(c, window.to * sent.Rate()) : UINT64_MAX;
    StreamPlot plot(static_cast<uint16_t>(2 * c.channels.size()),
                    static_cast<uint32_t>(sent.Rate()), width, from, to);
    plot.NameLanes(LaneNames(c));
    DrawLanes(sent, received, c, progress, plot);
    // Below the lanes: the latency along the file, the residual's level, the SNR along the file,
    // each event up close.
    // The close-ups' panels draw from `closeUps` when the picture is rendered, so it lives until
    // then.
    const std::vector<CloseUp> closeUps =
        CloseUps(sent, received, c, window.from, window.to, kMostCloseUps);
    std::vector<PlotPanel> panels = {
        TrackPanel(c, sent.Rate(), received.Rate(), window.from, window.to),
        LevelPanel(c, sent.Rate(), window.from, window.to),
        SnrPanel(c, sent.Rate(), window.from, window.to)};
    for (PlotPanel& panel : CloseUpPanels(closeUps)) panels.push_back(std::move(panel));
    ReplacingFile file;
    std::string svg = RenderSvg(plot, title, width, panels);
    if (!file.Create(path) || !file.Write(svg.data(), svg.size()) || !file.Commit()) {
        failure = Failure{FailureKind::kSystem, path, file.Error()};
        return false;
    }
    return true;
}

}  // namespace tool
