#include "compare/identical_samples.h"

#include <algorithm>
#include <cmath>

namespace tool {
namespace {

// A latency this near a whole number of samples is tried as that number: the track takes one so
// near as whole (compare/comparison.h), and the samples themselves then decide.
constexpr double kWholeSample = 0.05;
// Frames of each file read at a time.
constexpr size_t kBlockFrames = 1 << 14;

}  // namespace

void MarkIdenticalSamples(Recording& sent, Recording& received, Comparison& c,
                          const ProgressSink& progress) {
    if (!c.aligned || c.ambiguous || c.channels.empty() || sent.Rate() != received.Rate()) return;
    const double whole = std::round(c.latencySamples);
    if (std::fabs(c.latencySamples - whole) > kWholeSample) return;
    const auto lag = static_cast<int64_t>(whole);
    // SENT's frames that RECEIVED holds at that latency.
    const int64_t first = std::max<int64_t>(0, -lag);
    const int64_t end = std::min(static_cast<int64_t>(sent.Frames()),
                                 static_cast<int64_t>(received.Frames()) - lag);
    if (end <= first) return;
    std::vector<bool> identical(c.channels.size(), true);
    size_t left = identical.size();
    PassProgress pass(progress, "checking sample for sample", static_cast<double>(end - first));
    Planar a, b;
    for (int64_t at = first; at < end && left > 0; at += static_cast<int64_t>(kBlockFrames)) {
        const auto count = static_cast<size_t>(std::min<int64_t>(kBlockFrames, end - at));
        sent.Read(at, count, a);
        received.Read(at + lag, count, b);
        for (size_t j = 0; j < c.channels.size(); ++j) {
            const ChannelMatch& m = c.channels[j];
            if (!identical[j]) continue;
            if (m.sent < 1 || m.sent > a.size() || m.received < 1 || m.received > b.size() ||
                !std::equal(a[m.sent - 1].begin(), a[m.sent - 1].end(),
                            b[m.received - 1].begin())) {
                identical[j] = false;
                --left;
            }
        }
        pass.Add(count);
    }
    for (size_t j = 0; j < c.channels.size(); ++j) c.channels[j].identical = identical[j];
    c.identical = left == identical.size();
    c.identicalAfter = lag;
}

}  // namespace tool
