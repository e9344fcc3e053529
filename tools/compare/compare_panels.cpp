/*
 * Turns a finished comparison into SVG fragments for the area below the lanes. Each panel is a
 * height paired with a function that returns its markup once it is given left, width and top. No
 * markup is built until that function runs, so the Comparison and the close-ups, which are
 * captured by reference, must stay alive and unchanged until the picture is rendered. The strip
 * panels clip their window to the compared stretch, cut each series to it, map seconds and values
 * to coordinates, and add ticks. Close-ups become a legend panel followed by rows of boxes, each
 * box on its own scale.
 */
#include "compare/compare_panels.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "plot/label_layout.h"
#include "plot/xml_text.h"
#include "util/text_format.h"

namespace tool {
namespace {

// A strip panel takes heading, strip and foot, 16 + 70 + 14 = 100 units. The heading's baseline
// lies 12 below the panel's top and the time labels' 12 below the strip, so both offsets must stay
// within kHeading and kFoot.
constexpr double kStripHeight = 70;
constexpr double kHeading = 16;
constexpr double kFoot = 14;
// The residual's level is drawn from this many dB of full scale up to 0.
constexpr double kLowestDb = -140;
// The SNR lane's range: a codec's or a noisy channel's SNR lies well within it, damage dips
// below zero, and a clean copy's stands at its top.
constexpr double kHighestSnrDb = 120;
// SnrPanel's heading spells out this range and its ticks name 60 and 0 directly, so a change to
// either bound must be carried there too.
constexpr double kLowestSnrDb = -20;
// Close-ups side by side, and each one's height.
constexpr size_t kCloseUpsInARow = 3;
constexpr double kCloseUpHeight = 90;
constexpr double kCloseUpGap = 12;
constexpr const char* kCloseUpSent = "#999999";
constexpr const char* kCloseUpReceived = "#c0392b";
// Indexed by a channel's position in the comparison, not by its number, and reused from the start
// after the eighth.
const char* const kChannelColours[] = {"#2a6fdb", "#c0392b", "#27ae60", "#8e44ad",
                                       "#d35400", "#16a085", "#7f8c8d", "#2c3e50"};

// `top` is the upper edge of the heading's band, while SVG places text by its baseline, hence the
// 12 added.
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

// `y` is the baseline, so callers add 4 to centre a label on a level. Only `text` goes through
// XmlText; `anchor` enters the markup as it stands and must be a valid text-anchor word.
std::string Tick(double x, double y, const std::string& text, const char* anchor) {
    return Printed("<text class=\"tick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\">%s</text>\n", x,
                   y, anchor, XmlText(text).c_str());
}

// A polyline through points already in the picture's coordinates.
std::string Line(const std::vector<std::pair<double, double>>& points, const char* colour,
                 const char* cssClass, double strokeWidth = 1) {
    std::string svg =
        Printed("<polyline class=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%g\" points=\"",
                cssClass, colour, strokeWidth);
    for (const auto& [x, y] : points) svg += Printed("%.2f,%.2f ", x, y);
    return svg + "\"/>\n";
}

// `toS` of zero or less means the end of the compared stretch, and a later `toS` is cut back to
// it. With endFrame 480000 at a rate of 48000, `toS` 0 or 12 gives 10 and `toS` 4 gives 4. The
// rate must be SENT's, as the callers pass it.
double EndSeconds(const Comparison& c, double rate, double toS) {
    const double end = static_cast<double>(c.endFrame) / rate;
    return toS > 0 ? std::min(toS, end) : end;
}

// A line's points, in seconds and its value, as drawn across [from, to]: those within, and where
// it crosses each edge, so that a window between two points still shows the line; beyond the
// first and last point it holds their values.
std::vector<std::pair<double, double>> Windowed(const std::vector<std::pair<double, double>>& line,
                                                double from, double to) {
    std::vector<std::pair<double, double>> shown;
    if (line.empty()) return shown;
    // Linear between neighbours, for a line sorted by time. The division cannot be by zero: when a
    // point is reached, `s` is already known to be later than the one before it, so the two times
    // differ.
    auto at = [&](double s) {
        if (s <= line.front().first) return line.front().second;
        for (size_t i = 1; i < line.size(); ++i) {
            if (s <= line[i].first) {
                const double share = (s - line[i - 1].first) / (line[i].first - line[i - 1].first);
                return line[i - 1].second + share * (line[i].second - line[i - 1].second);
            }
        }
        return line.back().second;
    };
    // A line that isn't empty yields at least two points. For (0.5, 10) and (1.5, 12) in the
    // window 1 to 1.2 no point lies inside, and the result is (1, 11) and (1.2, 11.4). The strict
    // comparisons below keep a point that stands exactly on an edge from appearing twice.
    shown.push_back({from, at(from)});
    for (const auto& point : line) {
        if (point.first > from && point.first < to) shown.push_back(point);
    }
    shown.push_back({to, at(to)});
    return shown;
}

// Coloured words after a heading, each beside a short stroke of its line's colour.
std::string Legend(double x, double top,
                   const std::vector<std::pair<std::string, const char*>>& entries) {
    std::string svg;
    for (const auto& [words, colour] : entries) {
        svg += Printed(
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
            "stroke-width=\"2\"/>",
            x, top + 8, x + 14, top + 8, colour);
        svg += Printed("<text class=\"label\" x=\"%.1f\" y=\"%.1f\" fill=\"%s\">%s</text>\n",
                       x + 18, top + 12, colour, XmlText(words).c_str());
        // `x` serves as the cursor: 14 of stroke, 4 of space, the words' estimated width, then 14
        // before the next entry. CloseUpLegend repeats this sum to find where the entries end, so
        // the two must change together.
        x += 18 + kLabelCharWidth * static_cast<double>(TextColumns(words)) + 14;
    }
    return svg;
}

// Where a legend may begin on the heading's own line. The width is an estimate from the column
// count, so `text` must be the same words that were given to Heading.
double HeadingEnd(double left, const std::string& text) {
    return left + kLabelCharWidth * static_cast<double>(TextColumns(text)) + 14;
}

// The values in [low, high] a scale marks: 1, 2 or 5 times a power of ten apart, two to five of
// them, each shown with the decimals its step needs.
std::vector<std::pair<double, std::string>> ScaleTicks(double low, double high) {
    std::vector<std::pair<double, std::string>> ticks;
    const double raw = (high - low) / 4;
    // Written as a negation so that NaN is turned away along with an empty or reversed range,
    // before the logarithm.
    if (!(raw > 0)) return ticks;
    // The power of ten at or below `raw`, so one of the factors up to 10 always reaches it. For 10
    // to 11.2, `raw` is 0.3 and the step goes from 0.1 to 0.5, which marks 10.0, 10.5 and 11.0.
    double step = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * step >= raw) {
            step *= factor;
            break;
        }
    }
    // The small subtraction keeps a step such as 0.1 from gaining a second decimal when its
    // logarithm comes out a hair off. Steps of 1 or more get none.
    const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    // The tolerances at both ends keep a mark that falls on `low` or `high` but for rounding.
    for (double v = std::ceil(low / step - 1e-9) * step; v <= high + step * 1e-9; v += step) {
        // A value that is zero but for rounding, or negative zero from the ceil above, is printed
        // as plain 0 rather than with a minus sign.
        ticks.push_back({v, Printed("%.*f", decimals, std::fabs(v) < step / 1e6 ? 0.0 : v)});
    }
    return ticks;
}

}  // namespace

// Needs both rates: SENT's turns frames into seconds along the strip, and RECEIVED's gives the
// length of a sample, which sets the smallest latency range shown.
PlotPanel TrackPanel(const Comparison& c, double sentRate, double receivedRate, double fromS,
                     double toS) {
    return {
        kHeading + kStripHeight + kFoot, [=, &c](double left, double width, double top) {
            const double from = std::max(fromS, static_cast<double>(c.firstFrame) / sentRate);
            const double to = EndSeconds(c, sentRate, toS);
            std::vector<std::pair<double, double>> track;  // SENT's seconds, latency in ms
            // Drawn half a second after its `seconds`, the middle of a second counted from there,
            // much as the level and SNR panels put each value in the middle of its stretch.
            for (const TrackPoint& p : c.track) track.push_back({p.seconds + 0.5, p.latencyMs});
            const std::vector<std::pair<double, double>> shown = Windowed(track, from, to);
            // Also guards the code below, which reads shown[0] and divides by `to - from`.
            if (c.ambiguous || shown.empty() || to <= from) {
                return Heading(left, top,
                               c.ambiguous
                                   ? "latency along the file: not measured, SENT is too periodic"
                                   : "latency along the file: not followed");
            }
            const double sampleMs = 1000 / receivedRate;
            std::string svg = Heading(
                left, top,
                Printed("latency along the file in ms, a point a second (a RECEIVED sample is "
                        "%.4g ms)",
                        sampleMs));
            const double stripTop = top + kHeading;
            svg += Frame(left, stripTop, width, kStripHeight);
            // Taken from the windowed points, edge crossings included, so the scale fits what is
            // drawn and not the whole file.
            double low = shown[0].second, high = low;
            for (const auto& s : shown) {
                low = std::min(low, s.second);
                high = std::max(high, s.second);
            }
            // At least a sample of range, so that a steady latency is a level line.
            const double middle = (low + high) / 2;
            // Never zero, so `y` can divide by it. Latencies from 10 to 12 ms give a middle of 11
            // and a half of 1.1, so the strip runs from 9.9 to 12.1 and the line stays clear of
            // the frame.
            const double half = std::max(sampleMs / 2, (high - low) / 2) * 1.1;
            auto y = [&](double ms) {
                return stripTop + kStripHeight / 2 - (kStripHeight / 2) * (ms - middle) / half;
            };
            // Grid lines come before the latency line because later SVG elements are painted over
            // earlier ones.
            for (const auto& [value, words] : ScaleTicks(middle - half, middle + half)) {
                svg += Printed(
                    "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#eeeeee\"/>\n",
                    left, y(value), left + width, y(value));
                svg += Tick(left - 4, y(value) + 4, words, "end");
            }
            std::vector<std::pair<double, double>> points;
            for (const auto& [s, latency] : shown) {
                points.push_back({left + width * (s - from) / (to - from), y(latency)});
            }
            svg += Line(points, "#2a6fdb", "track");
            svg += Tick(left, stripTop + kStripHeight + 12, Printed("%.1f s", from), "start");
            svg += Tick(left + width, stripTop + kStripHeight + 12, Printed("%.1f s", to), "end");
            return svg;
        }};
}

namespace {

// A legend entry for each of the first `lines` RECEIVED channels, in its line's colour.
std::vector<std::pair<std::string, const char*>> ChannelEntries(const Comparison& c, size_t lines) {
    std::vector<std::pair<std::string, const char*>> entries;
    // The colour follows the index `j`, as it does where the panels draw their lines, so the
    // series must be in the same order as c.channels for the legend to match.
    for (size_t j = 0; j < lines && j < c.channels.size(); ++j) {
        entries.push_back({Printed("channel %u", c.channels[j].received),
                           kChannelColours[j % std::size(kChannelColours)]});
    }
    return entries;
}

}  // namespace

PlotPanel LevelPanel(const Comparison& c, double rate, double fromS, double toS) {
    return {
        kHeading + kStripHeight + kFoot, [=, &c](double left, double width, double top) {
            const std::string heading =
                "the residual's level along the file, dB of full scale, in RECEIVED's";
            std::string svg = Heading(left, top, heading);
            const double from = std::max(fromS, static_cast<double>(c.firstFrame) / rate);
            const double to = EndSeconds(c, rate, toS);
            // With nothing to draw the heading stands alone. The panel's height was fixed
            // beforehand, so the layout doesn't shift.
            if (c.levelSeconds <= 0 || c.residualDb.empty() || to <= from) return svg;
            svg += Legend(HeadingEnd(left, heading), top, ChannelEntries(c, c.residualDb.size()));
            const double stripTop = top + kHeading;
            svg += Frame(left, stripTop, width, kStripHeight);
            for (size_t j = 0; j < c.residualDb.size(); ++j) {
                std::vector<std::pair<double, double>> level;
                for (size_t k = 0; k < c.residualDb[j].size(); ++k) {
                    // With levelSeconds 0.1 the value at k = 3 stands at 0.35 s. The clamp holds
                    // anything under the range, minus infinity included, on the strip's floor.
                    level.push_back({(static_cast<double>(k) + 0.5) * c.levelSeconds,
                                     std::clamp<double>(c.residualDb[j][k], kLowestDb, 0)});
                }
                std::vector<std::pair<double, double>> points;
                for (const auto& [s, db] : Windowed(level, from, to)) {
                    // Both levels are zero or negative, so their quotient runs from 0 at the top
                    // to 1 at the bottom: -70 dB lands 35 units down, halfway.
                    points.push_back({left + width * (s - from) / (to - from),
                                      stripTop + kStripHeight * db / kLowestDb});
                }
                svg += Line(points, kChannelColours[j % std::size(kChannelColours)], "level");
            }
            svg += Tick(left - 4, stripTop + 10, "0", "end");
            svg += Tick(left - 4, stripTop + kStripHeight, Printed("%.0f", kLowestDb), "end");
            svg += Tick(left, stripTop + kStripHeight + 12, Printed("%.1f s", from), "start");
            svg += Tick(left + width, stripTop + kStripHeight + 12, Printed("%.1f s", to), "end");
            return svg;
        }};
}

PlotPanel SnrPanel(const Comparison& c, double rate, double fromS, double toS) {
    return {
        kHeading + kStripHeight + kFoot, [=, &c](double left, double width, double top) {
            const std::string heading =
                "the SNR along the file, dB (-20 to 120), SENT through the fitted filter against "
                "the residual";
            std::string svg = Heading(left, top, heading);
            const double from = std::max(fromS, static_cast<double>(c.firstFrame) / rate);
            const double to = EndSeconds(c, rate, toS);
            if (c.levelSeconds <= 0 || c.snrAlongDb.empty() || to <= from) return svg;
            svg += Legend(HeadingEnd(left, heading), top, ChannelEntries(c, c.snrAlongDb.size()));
            const double stripTop = top + kHeading;
            svg += Frame(left, stripTop, width, kStripHeight);
            // Two dB to a unit of height: 120 is the strip's top, 60 lies 30 down, 0 lies 60 down
            // and -20 is the bottom.
            auto y = [&](double db) {
                return stripTop +
                       kStripHeight * (kHighestSnrDb - db) / (kHighestSnrDb - kLowestSnrDb);
            };
            for (size_t j = 0; j < c.snrAlongDb.size(); ++j) {
                // A line for each run of points with sound: where SENT is silent there is no
                // SNR to draw.
                const std::vector<float>& along = c.snrAlongDb[j];
                // Has no step of its own: the inner loop moves `k` past a run, and an empty run,
                // met at a NaN, moves it by one. The values 30, 32, NaN, NaN, 40 give the runs 30,
                // 32 and 40.
                for (size_t k = 0; k < along.size();) {
                    std::vector<std::pair<double, double>> run;
                    for (; k < along.size() && !std::isnan(along[k]); ++k) {
                        run.push_back({(static_cast<double>(k) + 0.5) * c.levelSeconds,
                                       std::clamp<double>(along[k], kLowestSnrDb, kHighestSnrDb)});
                    }
                    if (run.empty()) {
                        ++k;
                        continue;
                    }
                    // `k` already stands past this run, so skipping it is enough. What remains
                    // overlaps the window, which keeps the bounds passed to Windowed in order.
                    if (run.back().first < from || run.front().first > to) continue;
                    std::vector<std::pair<double, double>> points;
                    // The bounds are cut to the run itself because Windowed holds the end values
                    // beyond a line's ends, which would carry the line on into the silence around
                    // it.
                    for (const auto& [t, db] : Windowed(run, std::max(from, run.front().first),
                                                        std::min(to, run.back().first))) {
                        points.push_back({left + width * (t - from) / (to - from), y(db)});
                    }
                    svg += Line(points, kChannelColours[j % std::size(kChannelColours)], "snr");
                }
            }
            for (double db : {kHighestSnrDb, 60.0, 0.0}) {
                svg += Tick(left - 4, y(db) + 4, Printed("%.0f", db), "end");
            }
            svg += Tick(left, stripTop + kStripHeight + 12, Printed("%.1f s", from), "start");
            svg += Tick(left + width, stripTop + kStripHeight + 12, Printed("%.1f s", to), "end");
            return svg;
        }};
}

namespace {

// What the close-ups draw, once above them.
std::string CloseUpLegend(double left, double top) {
    const std::string heading = "up close:";
    std::string svg = "<g class=\"close-ups-legend\">\n" + Heading(left, top, heading);
    const double x = HeadingEnd(left, heading);
    svg += Legend(x, top,
                  {{"SENT through the response fitted to the channel", kCloseUpSent},
                   {"RECEIVED", kCloseUpReceived}});
    // The two entries' fixed parts plus the width of both labels, joined here into one string.
    // Rewording a label above means rewording it here, or the swatch will be out of place.
    const double shade =
        x + 2 * (18 + 14) +
        kLabelCharWidth * static_cast<double>(TextColumns(
                              "SENT through the response fitted to the channelRECEIVED"));
    // Same fill and opacity as the stretch shaded in CloseUpBox; they must agree for the key to
    // hold.
    svg += Printed(
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"14\" height=\"10\" "
        "fill=\"%s\" fill-opacity=\"0.12\"/>",
        shade, top + 3, kCloseUpReceived);
    svg += Printed(
        "<text class=\"label\" x=\"%.1f\" y=\"%.1f\">the "
        "event</text>\n</g>\n",
        shade + 18, top + 12);
    return svg;
}

// The largest magnitude either line reaches, so that both fill the box on one scale.
double PeakOf(const CloseUp& up) {
    // Starts just above zero so that the box's scale can divide by it when both lines are silent.
    // The loop runs over `sent`, so `received` must be at least as long.
    double peak = 1e-9;
    for (size_t t = 0; t < up.sent.size(); ++t) {
        peak = std::max({peak, std::fabs(up.sent[t]), std::fabs(up.received[t])});
    }
    return peak;
}

// One close-up in its box `each` wide from `x0`: the event's stretch shaded, SENT and RECEIVED
// over it, and the times of its ends.
std::string CloseUpBox(const CloseUp& up, double x0, double top, double each) {
    std::string svg = Heading(x0, top, up.title);
    const double boxTop = top + kHeading;
    svg += Frame(x0, boxTop, each, kCloseUpHeight);
    const size_t n = up.sent.size();
    // A single sample has no span, and `x` would divide by zero. The title and the empty frame
    // remain.
    if (n < 2) return svg;
    const double msPerSample = 1000 / up.rate;
    // There is one interval fewer than samples: 481 samples at a rate of 48000 span 10 ms, and the
    // last one falls on the box's right edge.
    const double spanMs = static_cast<double>(n - 1) * msPerSample;
    auto x = [&](double ms) { return x0 + each * (ms - up.fromMs) / spanMs; };
    // The event's stretch, shaded.
    const double a = x(up.eventFromMs), b = std::max(x(up.eventToMs), a + 1);
    svg += Printed(
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" "
        "fill=\"%s\" fill-opacity=\"0.12\"/>\n",
        a, boxTop, b - a, kCloseUpHeight, kCloseUpReceived);
    const double peak = PeakOf(up);
    // Zero is the middle line, and the peak stops 3 short of the frame: with a peak of 0.5, a
    // value of 0.25 is drawn 21 above the middle.
    auto y = [&](double v) {
        return boxTop + kCloseUpHeight / 2 - (kCloseUpHeight / 2 - 3) * v / peak;
    };
    std::vector<std::pair<double, double>> sentPoints, receivedPoints;
    for (size_t t = 0; t < n; ++t) {
        const double ms = up.fromMs + static_cast<double>(t) * msPerSample;
        sentPoints.push_back({x(ms), y(up.sent[t])});
        receivedPoints.push_back({x(ms), y(up.received[t])});
    }
    // SENT broad beneath, so that where RECEIVED carries it the two lie as one.
    svg += Line(sentPoints, kCloseUpSent, "close-up-sent", 3);
    svg += Line(receivedPoints, kCloseUpReceived, "close-up-received");
    svg += Tick(x0, boxTop + kCloseUpHeight + 12, Printed("%.1f ms", up.fromMs), "start");
    svg += Tick(x0 + each, boxTop + kCloseUpHeight + 12, Printed("%.1f ms", up.fromMs + spanMs),
                "end");
    // The peak is written in the box because each box has its own scale, so heights in two boxes
    // can't be compared without it.
    svg += Tick(x0 + 2, boxTop + 10, Printed("%.3g", peak), "start");
    return svg;
}

// The close-ups [first, first + count) side by side; a row of fewer keeps the boxes' width.
PlotPanel CloseUpRow(const std::vector<CloseUp>& closeUps, size_t first, size_t count) {
    const double height = kHeading + kCloseUpHeight + kFoot;
    return {height, [&closeUps, first, count](double left, double width, double top) {
                std::string svg = "<g class=\"close-ups\">\n";
                // Divided by the full row's number of boxes and not by `count`. A width of 924
                // gives boxes of 300 that start 0, 312 and 624 from the left.
                const double each =
                    (width - kCloseUpGap * static_cast<double>(kCloseUpsInARow - 1)) /
                    kCloseUpsInARow;
                for (size_t i = 0; i < count; ++i) {
                    const double x0 = left + static_cast<double>(i) * (each + kCloseUpGap);
                    svg += CloseUpBox(closeUps[first + i], x0, top, each);
                }
                return svg + "</g>\n";
            }};
}

}  // namespace

std::vector<PlotPanel> CloseUpPanels(const std::vector<CloseUp>& closeUps) {
    std::vector<PlotPanel> panels;
    if (closeUps.empty()) return panels;
    panels.push_back(
        {kHeading, [](double left, double, double top) { return CloseUpLegend(left, top); }});
    // Seven close-ups would give rows that start at 0, 3 and 6, holding 3, 3 and 1.
    for (size_t row = 0; row * kCloseUpsInARow < closeUps.size(); ++row) {
        const size_t first = row * kCloseUpsInARow;
        const size_t count = std::min(kCloseUpsInARow, closeUps.size() - first);
        panels.push_back(CloseUpRow(closeUps, first, count));
    }
    return panels;
}

}  // namespace tool
