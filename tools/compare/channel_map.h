// Which SENT channel each RECEIVED channel carries, measured along the whole file rather than in
// the stretch the first search lined up: that stretch may be an intro where one channel is
// quiet, or a mono passage where every channel looks the same. A second at a time, every
// RECEIVED channel is correlated with every SENT channel at the alignment found; the channel
// each carries best over the file is its map, and the stretches where it carries another one
// better are where it changed. Where a filter that turns the phase leaves every correlation low,
// or SENT's channels are alike, the one carried is the one the best filter from it leaves the
// least of.
#pragma once

#include "compare/comparison.h"
#include "compare/recording.h"

namespace tool {

// Sets each of `result`'s channels to the SENT channel it carries best over the file, where that
// is clearly another than the first search said, and fills in `result.channelMap`.
void MapChannels(Recording& sent, Recording& received, Comparison& result);

}  // namespace tool
