#include "compare/damage_spans.h"

#include <utility>

namespace tool {
namespace {

// A dropout is at least this long.
constexpr double kShortestDropoutSeconds = 0.001;
// A departure no longer than this is a click, a longer one a glitch.
constexpr double kLongestClickSeconds = 0.0011;

// Where a dropout begins or ends the residual jumps: that is the dropout's edge. A silent run
// too short to be reported is no dropout: what stands around it is the damage, and the
// dropout's edges are read from RECEIVED itself after.
bool AtDropoutEdge(const std::pair<double, double>& span, SpanBuilder& dropouts,
                   double blockSeconds) {
    bool edge = false;
    for (const auto& dropout : dropouts.Spans()) {
        if (dropout.second + blockSeconds < kShortestDropoutSeconds) continue;
        edge = edge || (span.first < dropout.first + dropout.second + kMergeSeconds &&
                        span.first + span.second > dropout.first - kMergeSeconds);
    }
    return edge;
}

}  // namespace

void ListDamage(SpanBuilder& dropouts, SpanBuilder& glitches, double blockSeconds, uint32_t channel,
                Comparison& result) {
    for (const auto& span : dropouts.Spans()) {
        // The blocks a dropout covers only in part, at either end, count half.
        if (span.second + blockSeconds >= kShortestDropoutSeconds) {
            result.dropouts.push_back({1000 * (span.first - blockSeconds / 2),
                                       1000 * (span.second + blockSeconds), channel, "dropout"});
        }
    }
    result.unlisted += dropouts.Unlisted() + glitches.Unlisted();
    for (const auto& span : glitches.Spans()) {
        if (AtDropoutEdge(span, dropouts, blockSeconds)) continue;
        result.glitches.push_back({1000 * span.first, 1000 * span.second, channel,
                                   span.second <= kLongestClickSeconds ? "click" : "glitch"});
    }
}

}  // namespace tool
