#include "compare/compare_panels.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "plot/xml_text.h"
#include "util/text_format.h"

namespace tool {
namespace {

constexpr double kStripHeight = 70;
constexpr double kHeading = 16;
constexpr double kFoot = 14;
// The residual's level is drawn from this many dB of full scale up to 0.
constexpr double kLowestDb = -140;
// Close-ups side by side, and each one's height.
constexpr size_t kCloseUpsInARow = 3;
constexpr double kCloseUpHeight = 90;
constexpr double kCloseUpGap = 12;
const char* const kChannelColours[] = {"#2a6fdb", "#c0392b", "#27ae60", "#8e44ad",
                                       "#d35400", "#16a085", "#7f8c8d", "#2c3e50"};

std::string Heading(double left, double top, const std::string& text) {
    return Printed("<text class=\"label\" x=\"%.1f\" y=\"%.1f\">%s</text>\n", left, top + 12,
                   XmlText(text).c_str());
}

std::string Frame(double left, double top, double width, double height) {
    return Printed(
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
        "stroke=\"#999999\"/>\n",
        left, top, width, height);
}

std::string Tick(double x, double y, const std::string& text, const char* anchor) {
    return Printed("<text class=\"tick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\">%s</text>\n", x,
                   y, anchor, XmlText(text).c_str());
}

// A polyline through points already in the picture's coordinates.
std::string Line(const std::vector<std::pair<double, double>>& points, const char* colour,
                 const char* cssClass) {
    std::string svg =
        Printed("<polyline class=\"%s\" fill=\"none\" stroke=\"%s\" points=\"", cssClass, colour);
    for (const auto& [x, y] : points) svg += Printed("%.2f,%.2f ", x, y);
    return svg + "\"/>\n";
}

double EndSeconds(const Comparison& c, double rate, double toS) {
    const double end = static_cast<double>(c.endFrame) / rate;
    return toS > 0 ? std::min(toS, end) : end;
}

}  // namespace

PlotPanel TrackPanel(const Comparison& c, double sentRate, double receivedRate, double fromS,
                     double toS) {
    return {
        kHeading + kStripHeight + kFoot, [=, &c](double left, double width, double top) {
            const double from = std::max(fromS, static_cast<double>(c.firstFrame) / sentRate);
            const double to = EndSeconds(c, sentRate, toS);
            std::vector<std::pair<double, double>> samples;  // seconds, RECEIVED samples
            for (const TrackPoint& p : c.track) {
                if (p.seconds + 1 < from || p.seconds > to) continue;
                samples.push_back({p.seconds + 0.5, p.latencyMs * receivedRate / 1000});
            }
            std::string svg =
                Heading(left, top,
                        c.ambiguous ? "latency along the file: not measured, SENT is too periodic"
                                    : "latency along the file, in RECEIVED's samples, a point a "
                                      "second");
            const double stripTop = top + kHeading;
            svg += Frame(left, stripTop, width, kStripHeight);
            if (samples.empty() || to <= from) return svg;
            double low = samples[0].second, high = low;
            for (const auto& s : samples) {
                low = std::min(low, s.second);
                high = std::max(high, s.second);
            }
            // At least a sample of range, so that a steady latency is a level line.
            const double middle = (low + high) / 2;
            const double half = std::max(0.5, (high - low) / 2) * 1.1;
            std::vector<std::pair<double, double>> points;
            for (const auto& [s, latency] : samples) {
                const double x = left + width * std::clamp((s - from) / (to - from), 0.0, 1.0);
                const double y =
                    stripTop + kStripHeight / 2 - (kStripHeight / 2) * (latency - middle) / half;
                points.push_back({x, y});
            }
            svg += Line(points, "#2a6fdb", "track");
            svg += Tick(left - 4, stripTop + 10, Printed("%.2f", middle + half), "end");
            svg += Tick(left - 4, stripTop + kStripHeight, Printed("%.2f", middle - half), "end");
            svg += Tick(left, stripTop + kStripHeight + 12, Printed("%.1f s", from), "start");
            svg += Tick(left + width, stripTop + kStripHeight + 12, Printed("%.1f s", to), "end");
            return svg;
        }};
}

PlotPanel LevelPanel(const Comparison& c, double rate, double fromS, double toS) {
    return {kHeading + kStripHeight + kFoot, [=, &c](double left, double width, double top) {
                std::string svg = Heading(left, top,
                                          "the residual's level along the file, dB of full "
                                          "scale, a line a channel of RECEIVED");
                const double stripTop = top + kHeading;
                svg += Frame(left, stripTop, width, kStripHeight);
                if (c.levelSeconds <= 0 || c.residualDb.empty()) return svg;
                const double from = std::max(fromS, static_cast<double>(c.firstFrame) / rate);
                const double to = EndSeconds(c, rate, toS);
                if (to <= from) return svg;
                for (size_t j = 0; j < c.residualDb.size(); ++j) {
                    std::vector<std::pair<double, double>> points;
                    for (size_t k = 0; k < c.residualDb[j].size(); ++k) {
                        const double s = (static_cast<double>(k) + 0.5) * c.levelSeconds;
                        if (s < from || s > to) continue;
                        const double db = std::clamp<double>(c.residualDb[j][k], kLowestDb, 0);
                        points.push_back({left + width * (s - from) / (to - from),
                                          stripTop + kStripHeight * db / kLowestDb});
                    }
                    svg += Line(points, kChannelColours[j % std::size(kChannelColours)], "level");
                }
                svg += Tick(left - 4, stripTop + 10, "0", "end");
                svg += Tick(left - 4, stripTop + kStripHeight, Printed("%.0f", kLowestDb), "end");
                svg += Tick(left, stripTop + kStripHeight + 12, Printed("%.1f s", from), "start");
                svg +=
                    Tick(left + width, stripTop + kStripHeight + 12, Printed("%.1f s", to), "end");
                return svg;
            }};
}

std::vector<PlotPanel> CloseUpPanels(const std::vector<CloseUp>& closeUps) {
    std::vector<PlotPanel> panels;
    for (size_t row = 0; row * kCloseUpsInARow < closeUps.size(); ++row) {
        const size_t first = row * kCloseUpsInARow;
        const size_t count = std::min(kCloseUpsInARow, closeUps.size() - first);
        const double height = kHeading + kCloseUpHeight + kFoot;
        panels.push_back(
            {height, [&closeUps, first, count](double left, double width, double top) {
                 std::string svg = "<g class=\"close-ups\">\n";
                 const double each =
                     (width - kCloseUpGap * static_cast<double>(kCloseUpsInARow - 1)) /
                     kCloseUpsInARow;
                 for (size_t i = 0; i < count; ++i) {
                     const CloseUp& up = closeUps[first + i];
                     const double x0 = left + static_cast<double>(i) * (each + kCloseUpGap);
                     svg += Heading(x0, top, up.title);
                     const double boxTop = top + kHeading;
                     svg += Frame(x0, boxTop, each, kCloseUpHeight);
                     const size_t n = up.sent.size();
                     if (n < 2) continue;
                     const double msPerSample = 1000 / up.rate;
                     const double spanMs = static_cast<double>(n - 1) * msPerSample;
                     auto x = [&](double ms) { return x0 + each * (ms - up.fromMs) / spanMs; };
                     // The event's stretch, shaded.
                     const double a = x(up.eventFromMs), b = std::max(x(up.eventToMs), a + 1);
                     svg += Printed(
                         "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" "
                         "fill=\"#c0392b\" "
                         "fill-opacity=\"0.12\"/>\n",
                         a, boxTop, b - a, kCloseUpHeight);
                     double peak = 1e-9;
                     for (size_t t = 0; t < n; ++t) {
                         peak = std::max({peak, std::fabs(up.sent[t]), std::fabs(up.received[t])});
                     }
                     auto y = [&](double v) {
                         return boxTop + kCloseUpHeight / 2 - (kCloseUpHeight / 2 - 3) * v / peak;
                     };
                     std::vector<std::pair<double, double>> sentPoints, receivedPoints;
                     for (size_t t = 0; t < n; ++t) {
                         const double ms = up.fromMs + static_cast<double>(t) * msPerSample;
                         sentPoints.push_back({x(ms), y(up.sent[t])});
                         receivedPoints.push_back({x(ms), y(up.received[t])});
                     }
                     svg += Line(sentPoints, "#999999", "close-up-sent");
                     svg += Line(receivedPoints, "#c0392b", "close-up-received");
                     svg += Tick(x0, boxTop + kCloseUpHeight + 12, Printed("%.1f ms", up.fromMs),
                                 "start");
                     svg += Tick(x0 + each, boxTop + kCloseUpHeight + 12,
                                 Printed("%.1f ms   grey SENT, red RECEIVED", up.fromMs + spanMs),
                                 "end");
                     svg += Tick(x0 + 2, boxTop + 10, Printed("%.3g", peak), "start");
                 }
                 return svg + "</g>\n";
             }});
    }
    return panels;
}

}  // namespace tool
