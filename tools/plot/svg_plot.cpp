#include "plot/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "util/text_format.h"

namespace tool {
namespace {

constexpr double kLeft = 70;
constexpr double kRight = 20;
constexpr int kLabelRows = 4;
constexpr double kLabelRow = 13;
constexpr double kTop = 30 + kLabelRows * kLabelRow;  // the title and the rows of marker labels
constexpr double kCharWidth = 6.2;                    // of the 11-pixel font, about
constexpr double kLane = 110;
constexpr double kLaneGap = 16;
constexpr double kBottom = 36;

const char* Colour(MarkKind kind) {
    switch (kind) {
        case MarkKind::kFile:
            return "#1b7f3b";
        case MarkKind::kEnd:
            return "#555555";
        case MarkKind::kProblem:
            return "#c0392b";
        case MarkKind::kWarning:
            return "#d68910";
    }
    return "#000000";
}

// Length in bytes of the UTF-8 sequence starting at `text[i]`, 0 when it is none.
size_t Utf8Length(const std::string& text, size_t i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80                ? 1
                    : c >= 0xC2 && c < 0xE0 ? 2
                    : c >= 0xE0 && c < 0xF0 ? 3
                    : c >= 0xF0 && c < 0xF5 ? 4
                                            : 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// Seconds between ticks: 1, 2 or 5 times a power of ten, about ten ticks in all.
double TickStep(double seconds) {
    if (seconds <= 0) return 1;
    double raw = seconds / 10;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (raw <= factor * power) return factor * power;
    }
    return 10 * power;
}

class Drawing {
  public:
    Drawing(const StreamPlot& plot, size_t width)
        : plot_(plot),
          width_(static_cast<double>(width)),
          plotWidth_(std::max(10.0, width_ - kLeft - kRight)),
          frames_(std::max<uint64_t>(1, plot.Audio().Frames())),
          height_(kTop + plot.Audio().Channels() * (kLane + kLaneGap) + kBottom) {}

    std::string Render(const std::string& title) {
        svg_ << Printed(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%.0f\" "
            "height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" "
            "font-size=\"11\">\n",
            width_, height_, width_, height_);
        svg_ << Printed("<rect x=\"0\" y=\"0\" width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n",
                        width_, height_);
        svg_ << Printed("<text x=\"%.0f\" y=\"18\" font-size=\"14\">%s</text>\n", kLeft,
                        XmlText(title).c_str());
        Silences();
        for (uint16_t channel = 0; channel < plot_.Audio().Channels(); ++channel) Lane(channel);
        TimeAxis();
        Loops();
        Marks();
        svg_ << "</svg>\n";
        return svg_.str();
    }

  private:
    double X(uint64_t frame) const {
        return kLeft + plotWidth_ * static_cast<double>(frame) / static_cast<double>(frames_);
    }
    double LaneTop(uint16_t channel) const { return kTop + channel * (kLane + kLaneGap); }
    double LanesBottom() const { return LaneTop(plot_.Audio().Channels()) - kLaneGap; }
    double Y(uint16_t channel, int sample) const {
        return LaneTop(channel) + kLane / 2 - (kLane / 2) * sample / 32768.0;
    }

    void Lane(uint16_t channel) {
        double top = LaneTop(channel);
        svg_ << Printed(
            "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
            "stroke=\"#999999\"/>\n",
            kLeft, top, plotWidth_, kLane);
        svg_ << Printed(
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n", kLeft,
            top + kLane / 2, kLeft + plotWidth_, top + kLane / 2);
        for (int level : {1, 0, -1}) {
            svg_ << Printed("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n",
                            kLeft - 6, Y(channel, level * 32768) + 4,
                            level == 0  ? "0"
                            : level > 0 ? "+1"
                                        : "-1");
        }
        svg_ << Printed("<text x=\"8\" y=\"%.1f\">ch %u</text>\n", top + kLane / 2 + 4,
                        static_cast<unsigned>(channel + 1));
        Waveform(channel);
    }

    // The envelope as one outline: the highs from left to right, the lows back.
    void Waveform(uint16_t channel) {
        const Envelope& audio = plot_.Audio();
        if (audio.Columns() == 0) return;
        std::string upper;
        std::vector<std::string> lower;
        for (size_t column = 0; column < audio.Columns(); ++column) {
            Envelope::Span span = audio.At(column, channel);
            uint64_t first = column * audio.FramesPerColumn();
            uint64_t last = std::min(audio.Frames(), first + audio.FramesPerColumn());
            // A column is at least a pixel wide, so a single spike still shows.
            double from = X(first);
            double to = std::max(X(last), from + 1);
            upper += Printed("%s%.1f,%.1f L%.1f,%.1f ", column == 0 ? "M" : "L", from,
                             Y(channel, span.high), to, Y(channel, span.high));
            lower.push_back(Printed("L%.1f,%.1f L%.1f,%.1f ", to, Y(channel, span.low), from,
                                    Y(channel, span.low)));
        }
        // Filled only: where the stream is silent the outline has no height and nothing shows.
        svg_ << "<path class=\"waveform\" fill=\"#2a6fdb\" d=\"" << upper;
        for (auto point = lower.rbegin(); point != lower.rend(); ++point) svg_ << *point;
        svg_ << "Z\"/>\n";
    }

    void TimeAxis() {
        double seconds = static_cast<double>(frames_) / plot_.Rate();
        double step = TickStep(seconds);
        double y = LanesBottom();
        for (double t = 0; t <= seconds + step / 1000; t += step) {
            double x = kLeft + plotWidth_ * t / seconds;
            svg_ << Printed(
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" "
                "stroke=\"#999999\"/>\n",
                x, y, x, y + 5);
            svg_ << Printed("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%g s</text>\n", x,
                            y + 18, t);
        }
    }

    void Silences() {
        for (const PlotSpan& span : plot_.Silences()) {
            double from = X(span.from);
            double to = std::max(X(span.to), from + 1);
            svg_ << Printed(
                "<rect class=\"no-audio\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" "
                "height=\"%.1f\" fill=\"#e74c3c\" fill-opacity=\"0.25\"/>\n",
                from, kTop, to - from, LanesBottom() - kTop);
        }
    }

    // A few loop points get a word at the foot of the lanes; many would only cover each other.
    void Loops() {
        bool labelled = plot_.Loops().size() <= 40;
        for (uint64_t frame : plot_.Loops()) {
            svg_ << Printed(
                "<line class=\"loop\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" "
                "stroke=\"#7d3c98\" stroke-dasharray=\"4,3\"/>\n",
                X(frame), kTop, X(frame), LanesBottom());
            if (labelled) {
                svg_ << Printed("<text x=\"%.1f\" y=\"%.1f\" fill=\"#7d3c98\">loop</text>\n",
                                X(frame) + 2, LanesBottom() - 4);
            }
        }
    }

    // Each marker is a group whose title is the timeline's line, so hovering it in a browser
    // shows what `play` printed.
    // Labels go into the first row where they do not run into the one before; near the right
    // edge they end at their marker instead of starting there.
    void Marks() {
        double rowEnd[kLabelRows];
        for (double& end : rowEnd) end = 0;
        for (const PlotMark& mark : plot_.Marks()) {
            double x = X(mark.frame);
            double seconds = static_cast<double>(mark.frame) / plot_.Rate();
            double textWidth = kCharWidth * static_cast<double>(mark.label.size());
            bool leftward = x + 2 + textWidth > width_;
            double start = leftward ? x - 2 - textWidth : x + 2;
            int row = 0;
            for (int candidate = 0; candidate < kLabelRows; ++candidate) {
                if (rowEnd[candidate] < start) {
                    row = candidate;
                    break;
                }
                if (rowEnd[candidate] < rowEnd[row]) row = candidate;
            }
            rowEnd[row] = start + textWidth + 4;
            double labelY = kTop - 6 - kLabelRow * (kLabelRows - 1 - row);
            svg_ << "<g class=\"event\"><title>"
                 << XmlText(Printed("%.3f s  ", seconds) + mark.described) << "</title>";
            svg_ << Printed("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>",
                            x, labelY + 3, x, LanesBottom(), Colour(mark.kind));
            svg_ << Printed("<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\"%s>%s</text></g>\n",
                            leftward ? x - 2 : x + 2, labelY, Colour(mark.kind),
                            leftward ? " text-anchor=\"end\"" : "", XmlText(mark.label).c_str());
        }
    }

    const StreamPlot& plot_;
    double width_;
    double plotWidth_;
    uint64_t frames_;
    double height_;
    std::ostringstream svg_;
};

}  // namespace

std::string XmlText(const std::string& text) {
    std::string safe;
    for (size_t i = 0; i < text.size();) {
        size_t length = Utf8Length(text, i);
        char c = text[i];
        if (length == 0 || (length == 1 && static_cast<unsigned char>(c) < 0x20 && c != '\t')) {
            safe += '?';
            i += length == 0 ? 1 : length;
            continue;
        }
        switch (c) {
            case '&':
                safe += "&amp;";
                break;
            case '<':
                safe += "&lt;";
                break;
            case '>':
                safe += "&gt;";
                break;
            case '"':
                safe += "&quot;";
                break;
            case '\'':
                safe += "&apos;";
                break;
            default:
                safe.append(text, i, length);
        }
        i += length;
    }
    return safe;
}

std::string RenderSvg(const StreamPlot& plot, const std::string& title, size_t width) {
    return Drawing(plot, width).Render(title);
}

}  // namespace tool
