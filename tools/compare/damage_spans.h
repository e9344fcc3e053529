// A channel's spans of damaged blocks, as the residual judge found them, turned into the
// comparison's dropouts, glitches and clicks.
#pragma once

#include <cstdint>

#include "compare/comparison.h"
#include "compare/span_builder.h"

namespace tool {

// Adds to `result` channel `channel`'s (from 1) dropouts long enough to be told, then its
// glitches and clicks but those at a dropout's edges; `blockSeconds` is the judged blocks', and
// `floor` the residual's floor over one.
void ListDamage(SpanBuilder& dropouts, SpanBuilder& glitches, double blockSeconds, double floor,
                uint32_t channel, Comparison& result);

}  // namespace tool
