#include "compare/drift_follower.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "compare/correlation_peak.h"
#include "signal/fft.h"

namespace tool {
namespace {

// Windows along the file, and how long each is.
constexpr int kDriftWindows = 16;
constexpr double kDriftWindowSeconds = 0.5;
// A file shorter than this many windows is not followed.
constexpr size_t kLeastWindows = 4;
// A window quieter than this mean square (-60 dBFS) places nothing.
constexpr double kLeastWindowEnergy = 1e-6;
// RECEIVED samples the search reaches beyond what the largest drift allows.
constexpr double kSearchSlack = 64;
// A window whose correlation coefficient stays below this holds a dropout or damage.
constexpr double kLeastWindowCorrelation = 0.5;
// A window this many RECEIVED samples off the line is a jump in RECEIVED's timing.
constexpr double kJumpSamples = 2;
// Windows needed for a line.
constexpr size_t kLeastPoints = 3;

using Point = std::pair<double, double>;  // SENT frame, offset in RECEIVED samples

// The least-squares line through the points.
void Line(const std::vector<Point>& points, double& offset, double& slope) {
    double n = 0, st = 0, so = 0, stt = 0, sto = 0;
    for (const Point& p : points) {
        n += 1;
        st += p.first;
        so += p.second;
        stt += p.first * p.first;
        sto += p.first * p.second;
    }
    const double spread = n * stt - st * st;
    slope = spread > 0 ? (n * sto - st * so) / spread : 0;
    offset = (so - slope * st) / n;
}

}  // namespace

DriftLine FollowDrift(Recording& sent, Recording& received, const CompareSettings& settings,
                      const Placement& placement) {
    DriftLine line;
    line.latency = placement.latency;
    const double ratio = received.Rate() / sent.Rate();
    const size_t window = static_cast<size_t>(kDriftWindowSeconds * sent.Rate());
    if (sent.Frames() < kLeastWindows * window) return line;
    const ChannelMatch& strongest = *std::max_element(
        placement.channels.begin(), placement.channels.end(),
        [](const ChannelMatch& a, const ChannelMatch& b) { return a.correlation < b.correlation; });
    std::vector<Point> points;
    // Followed window by window from the start, each searched for near where the line through
    // those before puts it, within what the largest drift allows since the last one found: a
    // search that reached as far at the end of a long file would find the music's own
    // repetitions. The first search placed SENT best at its stretch's middle.
    double offset = 0, slope = 0, known = placement.locatedAt;
    for (int w = 0; w < kDriftWindows; ++w) {
        const int64_t first =
            static_cast<int64_t>((sent.Frames() - window) * w / (kDriftWindows - 1));
        const double middle = static_cast<double>(first) + static_cast<double>(window) / 2;
        Planar s = StretchAtRate(sent, first, window, received.Rate());
        const std::vector<double>& sentChannel = s[strongest.sent - 1];
        if (Energy(sentChannel) < kLeastWindowEnergy * static_cast<double>(sentChannel.size())) {
            continue;
        }
        const double predicted =
            placement.latency + static_cast<double>(first) * ratio + offset + slope * middle;
        const double search =
            settings.maxDriftPpm * 1e-6 * std::fabs(middle - known) * ratio + kSearchSlack;
        const int64_t from = static_cast<int64_t>(std::floor(predicted - search));
        Planar r;
        received.Read(from, sentChannel.size() + static_cast<size_t>(2 * search) + 2, r);
        const std::vector<double>& receivedChannel = r[strongest.received - 1];
        std::vector<double> c = CrossCorrelation(sentChannel, receivedChannel);
        for (double& v : c) v = strongest.inverted ? -v : v;
        const size_t zero = sentChannel.size() - 1;
        Peak peak = HighestPeak(c, zero, zero + static_cast<size_t>(2 * search) + 1);
        double norm = std::sqrt(std::max(1e-300, Energy(sentChannel) * Energy(receivedChannel)));
        if (peak.value / norm < kLeastWindowCorrelation) continue;
        double position = static_cast<double>(from) + peak.position - static_cast<double>(zero);
        // One lag for the window lines its middle up best: the offset belongs there.
        points.push_back(
            {middle, position - placement.latency - static_cast<double>(first) * ratio});
        known = middle;
        if (points.size() >= 2) Line(points, offset, slope);
    }
    if (points.size() < kLeastPoints) return line;
    // The line once more, without the windows far off it: where RECEIVED's timing departs from
    // the line, a stretch was skipped or repeated.
    Line(points, offset, slope);
    std::vector<Point> kept;
    for (const Point& p : points) {
        if (std::fabs(p.second - (offset + slope * p.first)) < kJumpSamples) kept.push_back(p);
    }
    if (kept.size() >= kLeastPoints && kept.size() < points.size()) Line(kept, offset, slope);
    for (const Point& p : points) {
        if (std::fabs(p.second - (offset + slope * p.first)) >= kJumpSamples) {
            line.jumps.push_back({1000 * (p.first - static_cast<double>(window) / 2) / sent.Rate(),
                                  1000 * static_cast<double>(window) / sent.Rate(), 0, "jump"});
        }
    }
    line.latency = placement.latency + offset;
    line.drift = slope / ratio;
    return line;
}

}  // namespace tool
