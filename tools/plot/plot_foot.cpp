/*
 * Lays out and draws the rows below the lanes: the stream's time axis, the file's own axis, the
 * legend and the note on hidden labels. Height and Svg go through the same rows in the same order
 * and share FileSpan, Entries and Placed, so the space reserved agrees with what is drawn. Both
 * axes come from Ticks, which asks TickStep for a spacing its labels fit in. Nothing is stored
 * between calls; the rows follow from the fields of PlotFoot and the picture's width.
 */
#include "plot/plot_foot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plot/label_layout.h"
#include "plot/xml_text.h"
#include "util/text_format.h"

namespace tool {
namespace {

// Row heights and gaps in pixels. Height and Svg both add up these rows, so a change here moves
// the drawing and the reserved space together.
constexpr double kAxisRow = 22;
constexpr double kFileAxisRow = 26;
constexpr double kTextRow = 14;
constexpr double kSwatch = 12;
constexpr double kEntryGap = 18;
// The shading of no audio, as the lanes draw it.
constexpr const char* kNoAudioFill = "fill=\"#e74c3c\" fill-opacity=\"0.25\"";
constexpr const char* kFileColour = "#555555";

struct Entry {
    enum class Swatch { kNoAudio, kFileTime } swatch;
    std::string text;
};

// Ticks along `seconds` of an axis from `from` on, which stand between x `left` and `right`,
// hanging from `y`, each labelled in seconds below it.
std::string Ticks(double from, double seconds, double left, double right, double y,
                  const char* colour) {
    std::string svg;
    const double to = from + seconds;
    // An empty stretch has no ticks, and the divisions by `seconds` below need it above zero.
    if (seconds <= 0 || right <= left) return svg;
    auto label = [](double t) { return Printed("%g s", t); };
    // Far enough apart for the longest of their labels.
    const double widest =
        kLabelCharWidth * static_cast<double>(std::max(label(from).size(), label(to).size()) + 4);
    // The labels at the two ends can be shorter than those between them: from 0 to 1 they are \"0
    // s\" and \"1 s\", yet a tick may read \"0.1 s\". The four extra characters make room for that
    // and for a gap.
    const double step = TickStep(seconds, right - left, widest);
    // Starts at the first multiple of the step not before `from`: 0.25 with step 0.1 gives
    // ceil(2.5) = 3, so 0.3. The 1e-9 keeps a tick that lies on `from` when the division comes out
    // a hair too large, and the thousandth of a step does the same for a last tick on `to` after
    // repeated adding.
    for (double t = std::ceil(from / step - 1e-9) * step; t <= to + step / 1000; t += step) {
        const double x = left + (right - left) * (t - from) / seconds;
        svg += Printed("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n", x,
                       y, x, y + 5, colour);
        // Rounded to the step, so that no sum of steps shows as 0.30000000000000004.
        const double shown = std::round(t / step) * step;
        // A tick at zero can come out as a tiny or negative zero, which would print as \"-0 s\";
        // it is set to plain 0 first.
        svg +=
            Printed("<text class=\"tick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n",
                    x, y + 18, label(std::fabs(shown) < step / 1e6 ? 0 : shown).c_str());
    }
    return svg;
}

// The stretch of the lanes' seconds the file's own time covers, if any.
bool FileSpan(const PlotFoot& foot, double& from, double& to) {
    // On this return `from` and `to` are left unset, so callers may read them only after a true
    // result.
    if (foot.fileTime.rate == 0 || foot.rate == 0 || foot.seconds <= 0) return false;
    const double first = static_cast<double>(foot.fileTime.first) / foot.rate;
    // Cuts the file's stretch to the lanes. At 32000 Hz, 64000 frames from frame 0 last from 0 to
    // 2 s; lanes that show 1 to 4 s leave 1 to 2 s.
    from = std::max(foot.start, first);
    to = std::min(foot.start + foot.seconds,
                  first + static_cast<double>(foot.fileTime.frames) / foot.rate);
    return to > from;
}

std::vector<Entry> Entries(const PlotFoot& foot) {
    std::vector<Entry> entries;
    if (foot.noAudio) {
        entries.push_back(
            {Entry::Swatch::kNoAudio, "no audio on the bus: a buffer came back short or empty"});
    }
    double from, to;
    if (FileSpan(foot, from, to)) {
        // Frames made at 32000 Hz and played at 48000 Hz give 1.50 times too fast; 44100 Hz played
        // at 32000 Hz gives 0.73 of its speed.
        const double speed = static_cast<double>(foot.rate) / foot.fileTime.rate;
        std::string pace = speed > 1 ? Printed("%.2f times too fast, high-pitched", speed)
                                     : Printed("at %.2f of its speed, low-pitched", speed);
        entries.push_back({Entry::Swatch::kFileTime,
                           "file: the file's own time; made at " + Hz(foot.fileTime.rate) +
                               ", it plays here at " + Hz(foot.rate) + ", " + pace});
    }
    return entries;
}

// Each entry's place: its row and x, left to right, a new row where the next does not fit.
std::vector<std::pair<int, double>> Placed(const std::vector<Entry>& entries, double left,
                                           double right) {
    std::vector<std::pair<int, double>> places;
    int row = 0;
    double x = left;
    for (const Entry& entry : entries) {
        const double width = kSwatch + 4 + kLabelCharWidth * TextColumns(entry.text);
        // An entry wider than the picture stays on the row it would start, since x is still at
        // `left`; without that test it would leave an empty row above itself.
        if (x > left && x + width > right) {
            ++row;
            x = left;
        }
        places.push_back({row, x});
        x += width + kEntryGap;
    }
    return places;
}

std::string Swatch(const Entry& entry, double x, double top) {
    if (entry.swatch == Entry::Swatch::kNoAudio) {
        return Printed("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.0f\" height=\"%.0f\" %s/>", x,
                       top + 1, kSwatch, kSwatch - 2, kNoAudioFill);
    }
    // A tick on the file's time line.
    return Printed("<path d=\"M%.1f,%.1f H%.1f M%.1f,%.1f V%.1f\" stroke=\"%s\" fill=\"none\"/>", x,
                   top + 3, x + kSwatch, x + kSwatch / 2, top + 3, top + 8, kFileColour);
}

}  // namespace

// Tries 1, 2 and 5 times rising powers of ten until a step is at least a tenth of the span and
// wide enough for a label. For 3 s on 600 pixels, raw is 0.3 and power 0.1; 0.1 and 0.2 are too
// small, and 0.5 takes 100 pixels. A label 120 pixels wide would need the next step, 1 s.
double TickStep(double seconds, double plotWidth, double labelWidth) {
    // The logarithm below needs a positive span.
    if (seconds <= 0) return 1;
    double raw = seconds / 10;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (int decade = 0; decade < 30; ++decade, power *= 10) {
        for (double factor : {1.0, 2.0, 5.0}) {
            double step = factor * power;
            if (step >= raw && plotWidth * step / seconds >= labelWidth) return step;
        }
    }
    // Reached when no step in thirty decades is wide enough, as on a plot of no width; one step
    // then spans everything.
    return seconds;
}

// Must be kept in step with Svg: a row added there needs its height here. The last kTextRow is
// added whatever rows are present. An empty legend is tested first, because Placed then returns
// nothing to take back() of.
double PlotFoot::Height(double pictureWidth) const {
    double from, to;
    const std::vector<Entry> entries = Entries(*this);
    const int legendRows =
        entries.empty() ? 0 : Placed(entries, left, pictureWidth - 2).back().first + 1;
    return kAxisRow + (FileSpan(*this, from, to) ? kFileAxisRow : 0) + legendRows * kTextRow +
           (hiddenLabels > 0 ? kTextRow : 0) + kTextRow;
}

std::string PlotFoot::Svg(double lanesBottom, double pictureWidth) const {
    std::string svg = Ticks(start, seconds, left, left + width, lanesBottom, "#999999");
    double y = lanesBottom + kAxisRow;
    double from, to;
    if (FileSpan(*this, from, to)) {
        // The file's own seconds under the stretch it plays in, on a line of its own.
        auto x = [&](double s) { return left + width * (s - start) / seconds; };
        const double first = static_cast<double>(fileTime.first) / rate;
        // Turns stream seconds into the file's: a file made at 44100 Hz on a 32000 Hz channel has
        // 64000 frames played after 2 s, which are 1.451 s of its own time.
        const double scale = static_cast<double>(rate) / fileTime.rate;
        svg += "<g class=\"file-time\">\n";
        svg += Printed("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n",
                       x(from), y + 4, x(to), y + 4, kFileColour);
        svg +=
            Ticks((from - first) * scale, (to - from) * scale, x(from), x(to), y + 4, kFileColour);
        svg += Printed("<text class=\"axis\" x=\"4\" y=\"%.1f\" fill=\"%s\">file</text>\n", y + 22,
                       kFileColour);
        svg += "</g>\n";
        y += kFileAxisRow;
    }
    const std::vector<Entry> entries = Entries(*this);
    const std::vector<std::pair<int, double>> places = Placed(entries, left, pictureWidth - 2);
    int rows = 0;
    if (!entries.empty()) svg += "<g class=\"legend\">\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        const double top = y + places[i].first * kTextRow;
        svg += Swatch(entries[i], places[i].second, top) + "\n";
        svg += Printed("<text class=\"note\" x=\"%.1f\" y=\"%.1f\">%s</text>\n",
                       places[i].second + kSwatch + 4, top + 10, XmlText(entries[i].text).c_str());
        // Rows do not decrease from entry to entry, so the last one leaves the number of rows
        // used.
        rows = places[i].first + 1;
    }
    if (!entries.empty()) svg += "</g>\n";
    y += rows * kTextRow;
    if (hiddenLabels > 0) {
        svg += Printed(
            "<text class=\"note\" x=\"%.1f\" y=\"%.1f\">%zu labels left out for "
            "room; every mark's line shows its words when pointed at</text>\n",
            left, y + 10, hiddenLabels);
    }
    return svg;
}

}  // namespace tool
