// Events up close, for the picture: a few milliseconds of SENT and RECEIVED around each, in the
// channel it concerns, lined up as the comparison lined them up. SENT is shown through the
// response fitted to the channel, as RECEIVED should carry it, so that where they part is plain.
#pragma once

#include <string>
#include <vector>

#include "compare/comparison.h"
#include "compare/recording.h"

namespace tool {

struct CloseUp {
    std::string title;      // "dropout in recv 2 at 1 234.5 ms, 5.0 ms long"
    bool timeline = false;  // a jump of RECEIVED's timeline, not an event of one channel
    double fromMs = 0;      // SENT's time of the first sample shown
    double rate = 0;
    std::vector<double> sent;
    std::vector<double> received;
    double eventFromMs = 0;  // the event, in SENT's time
    double eventToMs = 0;
};

// The first `most` events between SENT's seconds `fromS` and `toS` (0: its end), in time order.
std::vector<CloseUp> CloseUps(Recording& sent, Recording& received, const Comparison& c,
                              double fromS, double toS, size_t most);

}  // namespace tool
