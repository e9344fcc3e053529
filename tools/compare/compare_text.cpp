// compare's text for people (compare_report.h): the figures, a line per channel, the events,
// and the verdict with its reasons.

#include <algorithm>
#include <cmath>
#include <iterator>

#include "compare/compare_report.h"
#include "util/text_format.h"

namespace tool {
namespace {

// Events of each kind the text lists one by one; the rest it sums up.
constexpr size_t kEventsListed = 10;

// Latency in samples is counted at RECEIVED's rate, which is why that recording is passed in.
std::string TimingLines(const Recording& received, const Comparison& c) {
    if (c.ambiguous) {
        // One period lines up as well as the next: no figure is given rather than a guess.
        return "latency:  ambiguous: SENT is too periodic to place in RECEIVED\n"
               "drift:    not measured\n";
    }
    std::string text = "latency:  " + Fixed(c.latencyMs, 3) + " ms (" + Fixed(c.latencySamples, 2) +
                       " samples at " + Hz(received.Rate()) + "), " + Fixed(c.latencyEndMs, 3) +
                       " ms at the end\n";
    // Only a drift of exactly 0 reads as one clock. A drift of 0.004 ppm still prints a figure and
    // a direction, even though two decimals show it as zero.
    text += "drift:    " +
            (c.driftPpm == 0 ? std::string("none: both run on one clock")
                             : Fixed(c.driftPpm, 2, true) + " ppm (RECEIVED's clock runs " +
                                   (c.driftPpm > 0 ? "fast" : "slow") + ")") +
            "\n";
    return text;
}

// In place of the SNR, which of an identical pair measures only the fit's rounding:
// "identical: RECEIVED holds SENT sample for sample, channel for channel, after 480 samples".
std::string IdenticalLine(const Comparison& c, uint32_t sentChannels) {
    // The counts must match as well as the order. Without that, a mono capture of a stereo SENT's
    // channel 1 would be called channel for channel; a stereo capture with its channels swapped
    // fails in the loop instead.
    bool channelForChannel = c.channels.size() == sentChannels;
    for (size_t j = 0; j < c.channels.size(); ++j) {
        channelForChannel = channelForChannel && c.channels[j].sent == j + 1;
    }
    // Holds the size only; the sign of identicalAfter picks the wording. 480 reads as after 480
    // samples, and -480 as from SENT's sample 480 on, where RECEIVED begins inside SENT.
    const auto after = static_cast<unsigned long long>(std::llabs(c.identicalAfter));
    return std::string("identical: ") +
           (channelForChannel ? "RECEIVED holds SENT sample for sample, channel for channel, "
                              : "each RECEIVED channel holds the SENT channel it carries sample "
                                "for sample, ") +
           (c.identicalAfter >= 0
                ? "after " + Grouped(after) + (after == 1 ? " sample" : " samples")
                : "from SENT's sample " + Grouped(after) + " on") +
           " (" + Fixed(c.comparedSeconds, 3) + " s compared)\n";
}

// The response at the bands people read it by; the JSON holds every band fitted.
std::string ResponseLine(const ChannelMatch& m) {
    std::string response;
    for (const BandGain& band : m.response) {
        // The match is exact, without a tolerance, so a fitted band shows only if its frequency is
        // the very value in kBandHz.
        if (std::find(std::begin(kBandHz), std::end(kBandHz), band.hz) == std::end(kBandHz)) {
            continue;
        }
        response += (response.empty() ? "" : ", ") + Hz(band.hz) + " " +
                    Fixed(band.gainDb, 2, true) + " dB";
    }
    // With none of these bands fitted the whole line is left out, rather than a label with nothing
    // after it.
    return response.empty() ? "" : "  response: " + response + "\n";
}

std::string ChannelLines(const Comparison& c) {
    std::string text;
    for (const ChannelMatch& m : c.channels) {
        // The c_str pointers belong to temporary strings that live until this whole statement
        // ends. Moving one into a variable of its own before the call would leave it dangling.
        text += Printed("channel %u of RECEIVED carries SENT's channel %u%s: gain %s dB, %s\n",
                        m.received, m.sent, m.inverted ? ", inverted" : "",
                        Fixed(m.gainDb, 2, true).c_str(),
                        m.identical ? "identical sample for sample"
                                    : ("SNR " + Fixed(m.snrDb, 1) + " dB").c_str());
        text += ResponseLine(m);
    }
    for (const auto& pair : c.alike) {
        text += Printed("SENT's channels %u and %u are alike: RECEIVED cannot tell them apart\n",
                        pair.first, pair.second);
    }
    return text;
}

// The limit counts skips and repeats together, in timeline order, unlike SpanLines, which is
// called once for each kind.
std::string JumpLines(const Comparison& c) {
    std::string text;
    size_t jumps = 0;
    for (const TimelineJump& jump : c.timeline) {
        // The count is compared before it is raised, so the eleventh jump ends the list. Twelve
        // jumps give ten lines and "2 more"; exactly ten give no closing line.
        if (jumps++ == kEventsListed) {
            text += Printed("timeline: and %s more\n",
                            Grouped(c.timeline.size() - kEventsListed).c_str());
            break;
        }
        // The frames must not be negative, since the cast to unsigned would make them a huge
        // number. Whatever is not a skip reads as played again, which suits a timeline from which
        // Compare has taken the gaps.
        text += Printed("%-9s at %.1f ms, %s %s\n", (jump.kind + ":").c_str(), jump.startMs,
                        Counted(static_cast<uint64_t>(std::llround(jump.frames)), "frame").c_str(),
                        jump.kind == "skip" ? "lost" : "played again");
    }
    return text;
}

// Picks one kind out of the mixed list, so the limit applies to each kind by itself. With no span
// of that kind it returns an empty string and the text shows nothing.
std::string SpanLines(const std::vector<Span>& events, const char* kind) {
    std::string text;
    size_t shown = 0, more = 0;
    double moreFrom = 0, moreTo = 0;
    for (const Span& span : events) {
        if (span.kind != kind) continue;
        if (shown < kEventsListed) {
            text += Printed("%-9s channel %u at %.1f ms, %.1f ms long\n", (span.kind + ":").c_str(),
                            span.channel, span.startMs, span.lengthMs);
            ++shown;
            continue;
        }
        // The first span beyond the limit sets the lower bound, as the initial 0 would otherwise
        // win against any later start. If the spans left over start at 900 and 700 ms, the line
        // runs from 700.0 ms to 900.0 ms, whatever their order.
        moreFrom = more == 0 ? span.startMs : std::min(moreFrom, span.startMs);
        // Both bounds are starts, so the last event may reach beyond the time given.
        moreTo = std::max(moreTo, span.startMs);
        ++more;
    }
    if (more > 0) {
        text += Printed("%-9s and %s more, from %.1f ms to %.1f ms\n",
                        (std::string(kind) + ":").c_str(), Grouped(more).c_str(), moreFrom, moreTo);
    }
    return text;
}

std::string DecisionLines(const Comparison& c) {
    std::string text = "decisions:\n";
    for (const Decision& d : c.decisions) text += "  " + d.pass + ": " + d.chose + "\n";
    return text;
}

// Decides by the same test as Json, an empty vector, so both forms give one verdict when handed
// the same reasons.
std::string VerdictLines(const std::vector<std::string>& reasons) {
    if (reasons.empty()) return "intact\n";
    std::string text = "damaged:\n";
    for (const std::string& reason : reasons) text += "  " + reason + "\n";
    return text;
}

}  // namespace

// The verdict comes last, where it is still in view after a long list of events.
std::string Text(const std::string& sentName, const Recording& sent,
                 const std::string& receivedName, const Recording& received, const Comparison& c,
                 const std::vector<std::string>& reasons, bool decisions) {
    std::string text = "SENT:     " + sentName + " (" + sent.Describe() + ")\n";
    text += "RECEIVED: " + receivedName + " (" + received.Describe() + ")\n";
    text += TimingLines(received, c);
    text += ChannelLines(c);
    // Each event once, the first ten of each kind; the rest summed up (all are in the JSON).
    text += JumpLines(c);
    // A copy, since the comparison is const and both lists are needed as one. No tolerances reach
    // this function, so dropouts the user allows are still listed here though they give no reason.
    std::vector<Span> events = c.dropouts;
    events.insert(events.end(), c.glitches.begin(), c.glitches.end());
    for (const char* kind : {"dropout", "glitch", "click"}) text += SpanLines(events, kind);
    // An identical pair gets its own line in place of the SNR; the seconds compared appear in
    // either case.
    text += c.identical ? IdenticalLine(c, sent.Channels())
                        : "SNR:      " + Fixed(c.snrDb, 1) + " dB over " +
                              Fixed(c.comparedSeconds, 3) + " s compared\n";
    if (decisions) text += DecisionLines(c);
    return text + VerdictLines(reasons);
}

}  // namespace tool
