// Where the blocks of a track, each placed near the last, have walked from their line: a tone of
// a sequence is placed to the period nearest the last tone's place, which may be a period off,
// and a filter delays each tone by its own phase. The lag that lines every block up with
// RECEIVED at once, along the line of the blocks' own slope, is where they all stand: a wrong
// period of one tone is not a wrong period of the next.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "compare/recording.h"

namespace tool {

struct AnchoredLine {
    double offset = 0;      // RECEIVED samples to add to the line's positions
    bool inverted = false;  // RECEIVED lines up there with SENT's sign turned
    bool unique = false;    // no other lag explains RECEIVED within 1 dB as well
    double mean = 0;        // the blocks' mean correlation coefficient there
};

// `firsts` are SENT's first frames of the blocks, `predicted` where each first frame stands in
// RECEIVED along the line; `sentBlock(first)` is SENT's block from `first` at RECEIVED's rate
// with one frame before it. Lags within `reach` samples either way are tried. The blocks are
// correlated as the track places them: by their differences, or `plain` where SENT comes through
// the channel's filter.
AnchoredLine AnchorLine(Recording& received, uint32_t receivedChannel,
                        const std::function<std::vector<double>(int64_t)>& sentBlock,
                        const std::vector<int64_t>& firsts, const std::vector<double>& predicted,
                        size_t reach, bool plain);

}  // namespace tool
