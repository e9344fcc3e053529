#include "compare/comparison.h"

#include <algorithm>
#include <cmath>

#include "compare/drift_follower.h"
#include "compare/latency_search.h"
#include "compare/residual_judge.h"
#include "compare/response_fit.h"
#include "util/text_format.h"

namespace tool {
namespace {

// Beyond these the comparison is refused: more channels, a higher rate, a longer reach than its
// memory and its arithmetic are sized for.
constexpr uint32_t kMostJudgedChannels = 64;
constexpr double kHighestJudgedRate = 768000;
constexpr double kLongestReach = 2147483648.0;
// Windows of a periodic SENT off the drift's line beyond which the line is no line at all.
constexpr size_t kMostScatteredWindows = 4;
// SENT left out at either end by less than this is within the latency's own uncertainty.
constexpr double kEndMarginSeconds = 0.01;

Comparison Refused(const std::string& why) {
    Comparison result;
    result.problem = why;
    return result;
}

// The SENT frames RECEIVED covers along the line; false when there are none.
bool Overlap(Recording& sent, Recording& received, const DriftLine& line, Comparison& result) {
    const double ratio = received.Rate() / sent.Rate();
    const double step = ratio * (1 + line.drift);
    const int64_t first =
        std::max<int64_t>(0, static_cast<int64_t>(std::ceil(-line.latency / step)));
    const double last = (static_cast<double>(received.Frames()) - 1 - line.latency) / step;
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(sent.Frames()),
                                          static_cast<int64_t>(std::floor(last)) + 1);
    if (end <= first) {
        result.problem = "RECEIVED ends before SENT's first sample would stand in it";
        return false;
    }
    result.aligned = true;
    result.latencySamples = line.latency;
    result.latencyMs = 1000 * line.latency / received.Rate();
    result.driftPpm = line.drift * 1e6;
    result.latencyEndMs = result.latencyMs + 1000 * static_cast<double>(sent.Frames()) * ratio *
                                                 line.drift / received.Rate();
    result.comparedSeconds = static_cast<double>(end - first) / sent.Rate();
    result.firstFrame = first;
    result.endFrame = end;
    result.drift = line.drift;
    return true;
}

// Whether SENT has sound within frames [first, end), read a block at a time.
bool SoundIn(Recording& sent, int64_t first, int64_t end) {
    constexpr size_t kBlock = 1 << 16;
    Planar block;
    for (int64_t at = first; at < end; at += static_cast<int64_t>(kBlock)) {
        const size_t count = static_cast<size_t>(std::min<int64_t>(kBlock, end - at));
        sent.Read(at, count, block);
        for (const std::vector<double>& channel : block) {
            for (size_t t = 0; t < count; ++t) {
                if (std::fabs(channel[t]) > kSoundLevel) return true;
            }
        }
    }
    return false;
}

// The seconds of SENT with sound before and after what RECEIVED covers.
void MissingEnds(Recording& sent, Comparison& result) {
    const int64_t frames = static_cast<int64_t>(sent.Frames());
    const int64_t margin = static_cast<int64_t>(kEndMarginSeconds * sent.Rate());
    if (result.firstFrame > margin && SoundIn(sent, 0, result.firstFrame)) {
        result.missingStartSeconds = static_cast<double>(result.firstFrame) / sent.Rate();
    }
    if (frames - result.endFrame > margin && SoundIn(sent, result.endFrame, frames)) {
        result.missingEndSeconds = static_cast<double>(frames - result.endFrame) / sent.Rate();
    }
}

}  // namespace

AlignedStream StreamOf(Recording& sent, Recording& received, const Comparison& c) {
    AlignedStream::Mapping mapping;
    for (const ChannelMatch& match : c.channels) mapping.push_back(match.sent - 1);
    return AlignedStream(sent, received, mapping, c.latencySamples, c.drift, c.firstFrame,
                         c.endFrame);
}

Comparison Compare(Recording& sent, Recording& received, const CompareSettings& settings) {
    // What the comparison can judge in the memory it has.
    for (const auto& [name, file] : {std::pair<const char*, Recording*>{"SENT", &sent},
                                     std::pair<const char*, Recording*>{"RECEIVED", &received}}) {
        if (file->Channels() > kMostJudgedChannels) {
            return Refused(Printed("%s has %u channels: compare judges at most %u", name,
                                   file->Channels(), kMostJudgedChannels));
        }
        if (file->Rate() > kHighestJudgedRate) {
            return Refused(Printed("%s runs at %s: compare judges up to %s", name,
                                   Hz(file->Rate()).c_str(), Hz(kHighestJudgedRate).c_str()));
        }
    }
    if (settings.maxLatency * received.Rate() > kLongestReach) {
        return Refused(
            Printed("--max-latency %g s is %s samples at RECEIVED's rate: compare "
                    "searches at most 2^31",
                    settings.maxLatency,
                    Grouped(static_cast<unsigned long long>(settings.maxLatency * received.Rate()))
                        .c_str()));
    }
    if (sent.Frames() == 0) return Refused("SENT holds no samples");
    if (received.Frames() == 0) return Refused("RECEIVED holds no samples");
    const int64_t sound = FirstSound(sent);
    if (sound < 0) return Refused("SENT is silent: there is nothing to find in RECEIVED");
    if (FirstSound(received) < 0) return Refused("RECEIVED is silent: nothing arrived");
    Placement placement = SearchLatency(sent, received, settings, sound);
    Comparison result;
    result.channels = placement.channels;
    if (!placement.found) {
        result.problem = placement.problem;
        return result;
    }
    result.ambiguous = placement.ambiguous;
    result.alike = placement.alike;
    DriftLine line = FollowDrift(sent, received, settings, placement);
    if (placement.ambiguous) {
        // A SENT that lines up as well one period on has windows that may do too: where its
        // timing seems to jump is its own repetition, not RECEIVED's. A line most windows keep
        // to is followed; one they scatter about is none, and the placement stands alone.
        if (line.jumps.size() > kMostScatteredWindows) {
            line = DriftLine{};
            line.latency = placement.latency;
        }
        line.jumps.clear();
    }
    if (!Overlap(sent, received, line, result)) return result;
    MissingEnds(sent, result);
    Filters filters = FitResponses(sent, received, result);
    JudgeResidual(sent, received, filters, line.jumps, result);
    return result;
}

}  // namespace tool
