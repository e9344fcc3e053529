/*
 * Draws a StreamPlot as the text of one SVG picture. The RenderSvg overloads lead to the one that
 * takes PlotExtras, which builds a Drawing. Its constructor fixes the layout before anything is
 * written: it picks the marks, places their labels, and from the rows these take works out where
 * the lanes, the notes and the panels begin. Render then writes the elements in painting order
 * into one shared string stream, reading the places the constructor stored. Frames, samples,
 * channels and label rows become pixels through a few small helpers, which keeps the parts
 * aligned.
 */
#include "plot/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "plot/label_layout.h"
#include "plot/mark_picture.h"
#include "plot/sample_line.h"
#include "plot/seam_svg.h"
#include "plot/xml_text.h"
#include "util/text_format.h"

namespace tool {
namespace {

constexpr double kLeft = 70;
constexpr double kRight = 20;
constexpr double kTitle = 30;  // the title's row
constexpr int kMostLabelRows = 6;
constexpr double kLabelRow = 13;
constexpr double kLane = 110;
constexpr double kLaneGap = 16;
constexpr double kNoteRow = 14;
// Marks of one series nearer than this many pixels are summed up.
constexpr double kClosestMarks = 4;
constexpr double kTitleFontSize = 14;

// The switch has no default, so a compiler can warn when a kind is added without a colour; black
// is left for a value outside the listed kinds. Marks, summaries and notes share these colours.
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
        case MarkKind::kLoop:
            return "#7d3c98";
    }
    return "#000000";
}

// Keeps references to the plot, the notes and the panels, so the caller's objects must outlive it.
// RenderSvg uses it as a temporary within one expression, which keeps to that.
class Drawing {
  public:
    Drawing(const StreamPlot& plot, size_t width, const PlotExtras& extras)
        : plot_(plot),
          notes_(extras.notes),
          panels_(extras.panels),
          width_(static_cast<double>(width)),
          plotWidth_(std::max(10.0, width_ - kLeft - kRight)),
          frames_(std::max<uint64_t>(1, plot.Audio().Frames())),
          picture_(ChooseMarks(plot, static_cast<double>(frames_) / plotWidth_, kClosestMarks)),
          labels_(kLeft, width_ - 2, kMostLabelRows),
          footLabels_(kLeft, width_ - 2, 1) {
        // Must come first in the body: the lanes' top depends on the rows used, and the foot on
        // how many labels were left out. It already calls X, which needs only members set by the
        // initialisers above.
        PlaceLabels();
        // One label row is kept even when no label was placed. With two rows the lanes start at 30
        // + 2 * 13 + 4 = 60, which puts the baseline of row 0 at 53 and that of row 1 at 40.
        top_ = kTitle + std::max(1, labels_.RowsUsed()) * kLabelRow + 4;
        foot_ = {kLeft,
                 plotWidth_,
                 Seconds(plot.From()),
                 static_cast<double>(frames_) / plot.Rate(),
                 plot.Rate(),
                 extras.fileTime,
                 !plot.Silences().empty(),
                 labels_.LeftOut() + footLabels_.LeftOut()};
        // Each channel takes its lane and the gap below it, 126 pixels, so two channels add 252
        // before the foot.
        height_ = top_ + plot.Audio().Channels() * (kLane + kLaneGap) + foot_.Height(width_);
        if (!notes_.empty()) {
            // Nearer the axis than the foot's own margin, and a margin of their own below.
            notesTop_ = height_ - 8;
            // Two notes make the picture 32 pixels taller: 8 back into the foot's margin, 28 for
            // the rows and 12 below them.
            height_ = notesTop_ + static_cast<double>(notes_.size()) * kNoteRow + 12;
        }
        for (const PlotPanel& panel : panels_) {
            // The top is stored before the height grows by the panel: from a height of 400, panels
            // of 100 and 50 start at 408 and 516 and leave a height of 566.
            panelTops_.push_back(height_ + 8);
            height_ += 8 + panel.height;
        }
    }

    // SVG paints later elements over earlier ones, so the silences and summary bands lie under the
    // waveforms and the marks over them. Nothing empties svg_, so a Drawing renders once: a second
    // call would append a second document to the first.
    std::string Render(const std::string& title) {
        svg_ << Printed(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%.0f\" "
            "height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" font-family=\"monospace\" "
            "font-size=\"%.0f\">\n",
            width_, height_, width_, height_, kLabelFontSize);
        svg_ << Printed("<rect x=\"0\" y=\"0\" width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n",
                        width_, height_);
        Title(title);
        Silences();
        Summaries();
        for (uint16_t channel = 0; channel < plot_.Audio().Channels(); ++channel) Lane(channel);
        TimeAxis();
        Marks();
        Notes();
        for (size_t i = 0; i < panels_.size(); ++i) {
            svg_ << panels_[i].draw(kLeft, plotWidth_, panelTops_[i]);
        }
        svg_ << "</svg>\n";
        return svg_.str();
    }

  private:
    // A frame before the plot's start lands on the left edge, as the unsigned subtraction would
    // wrap; the right has no such clamp. With a plot width of 710, 7100 frames and a start at
    // 1000, frame 4550 falls on 70 + 710 * 3550 / 7100 = 425.
    double X(uint64_t frame) const {
        uint64_t from = frame > plot_.From() ? frame - plot_.From() : 0;
        return kLeft + plotWidth_ * static_cast<double>(from) / static_cast<double>(frames_);
    }
    double LaneTop(uint16_t channel) const { return top_ + channel * (kLane + kLaneGap); }
    // One past the last channel is where a further lane would start, so taking off the gap gives
    // the last lane's lower edge: 312 - 16 = 296 for two lanes from 60 down.
    double LanesBottom() const { return LaneTop(plot_.Audio().Channels()) - kLaneGap; }
    // The top and bottom of the lanes a mark concerns.
    bool SomeLanes(MarkLanes lanes) const {
        // A count of 0, or lanes that reach past the last channel, make MarkTop and MarkBottom
        // fall back to the full height of the lanes. First 1 and count 2 on two channels give 3 >
        // 2, so such a mark crosses both.
        return lanes.count > 0 && lanes.first + lanes.count <= plot_.Audio().Channels();
    }
    double MarkTop(MarkLanes lanes) const { return SomeLanes(lanes) ? LaneTop(lanes.first) : top_; }
    double MarkBottom(MarkLanes lanes) const {
        return SomeLanes(lanes) ? LaneTop(lanes.first + lanes.count) - kLaneGap : LanesBottom();
    }
    // Full scale is half a lane, and the sign turns because y grows downwards in SVG. In a lane
    // that starts at 60, sample 0 falls on 115, 16384 on 87.5 and -32768 on 170.
    double Y(uint16_t channel, double sample) const {
        return LaneTop(channel) + kLane / 2 - (kLane / 2) * sample / 32768.0;
    }
    // Row 0 is nearest the lanes.
    double LabelY(int row) const { return top_ - 7 - row * kLabelRow; }
    double Seconds(uint64_t frame) const { return static_cast<double>(frame) / plot_.Rate(); }

    // Every label's place, before anything is drawn: the rows they take set where the lanes
    // begin. Summaries first, as they stand for the most marks.
    void PlaceLabels() {
        // One entry is stored per summary and per mark, with or without room for its label, so
        // that index i means the same item when Summaries and Marks walk the lists again.
        for (const MarkSummary& summary : picture_.summaries) {
            summaryLabels_.push_back(labels_.Place(X(summary.from), summary.label));
        }
        for (const DrawnMark& mark : picture_.marks) {
            // Loop words go to the one-row layout at the foot, so they take no row above the lanes
            // and never push top_ down.
            markLabels_.push_back(mark.kind == MarkKind::kLoop
                                      ? footLabels_.Place(X(mark.frame), "loop")
                                      : labels_.Place(X(mark.frame), mark.label));
        }
    }

    // A label with `end` set is anchored at its right edge, so x is then where its text stops. The
    // words are escaped here and should come in raw; colour and class go in as they are.
    void Text(const PlacedLabel& label, double y, const char* colour, const char* cssClass) {
        svg_ << Printed("<text class=\"%s\" x=\"%.1f\" y=\"%.1f\" fill=\"%s\"%s>%s</text>",
                        cssClass, label.x, y, colour, label.end ? " text-anchor=\"end\"" : "",
                        XmlText(label.shown).c_str());
    }

    // One line, shortened to the width, its whole text in its tooltip.
    void Title(const std::string& title) {
        // A glyph is taken as 0.6 of the font size wide, 8.4 pixels here, so a picture 800 wide
        // has room for 726 / 8.4, cut to 86 columns.
        const double charWidth = 0.6 * kTitleFontSize;
        size_t columns = static_cast<size_t>((width_ - kLeft - 4) / charWidth);
        svg_ << "<g><title>" << XmlText(title) << "</title>";
        // Shortened first and escaped after, so the cut cannot fall inside an escaped character
        // and each one counts as it is seen.
        svg_ << Printed(
            "<text class=\"title\" x=\"%.0f\" y=\"18\" font-size=\"%.0f\">%s</text></g>\n", kLeft,
            kTitleFontSize, XmlText(Shortened(title, columns)).c_str());
    }

    // Each note on a line of its own under the stream and its axis, shortened to the width as the
    // title is, its whole text in its tooltip.
    void Notes() {
        // Notes take the font size set on the root element, hence the label font's character width
        // and not the title's.
        const auto columns = static_cast<size_t>((width_ - kLeft - 4) / kLabelCharWidth);
        for (size_t i = 0; i < notes_.size(); ++i) {
            svg_ << "<g class=\"note\"><title>" << XmlText(notes_[i].text) << "</title>";
            svg_ << Printed(
                "<text class=\"label\" x=\"%.0f\" y=\"%.1f\" fill=\"%s\">%s</text></g>\n", kLeft,
                notesTop_ + 10 + static_cast<double>(i) * kNoteRow, Colour(notes_[i].kind),
                XmlText(Shortened(notes_[i].text, columns)).c_str());
        }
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
        // Inside the lane, so that a lane's -1 never meets the next lane's +1.
        for (int level : {1, 0, -1}) {
            double y = level > 0 ? top + 9 : level < 0 ? top + kLane - 2 : top + kLane / 2 + 4;
            svg_ << Printed(
                "<text class=\"axis\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n",
                kLeft - 6, y,
                level == 0  ? "0"
                : level > 0 ? "+1"
                            : "-1");
        }
        const std::vector<std::string>& names = plot_.LaneNames();
        // A channel without a given name is numbered from 1, so channel 0 reads "ch 1".
        std::string name =
            channel < names.size() ? names[channel] : "ch " + std::to_string(channel + 1);
        svg_ << Printed("<text class=\"axis\" x=\"4\" y=\"%.1f\">%s</text>\n", top + kLane / 2 + 4,
                        XmlText(name).c_str());
        Waveform(channel);
    }

    void Waveform(uint16_t channel) {
        const Envelope& audio = plot_.Audio();
        // Without columns Band would write a path that has no starting point.
        if (audio.Columns() == 0) return;
        // Both conditions are needed: 500 single-frame columns on 710 pixels are drawn as samples,
        // while 5000 frames take the bands whatever their column size.
        if (audio.FramesPerColumn() == 1 && static_cast<double>(audio.Frames()) <= plotWidth_) {
            Samples(channel);
            return;
        }
        Band(
            channel,
            [&](size_t column) {
                Envelope::Span span = audio.At(column, channel);
                return std::make_pair(static_cast<double>(span.high),
                                      static_cast<double>(span.low));
            },
            "waveform", "#2a6fdb");
        // Plus and minus the RMS of each column around zero, lighter, inside the envelope.
        Band(
            channel,
            [&](size_t column) {
                double rms = audio.Rms(column, channel);
                return std::make_pair(rms, -rms);
            },
            "rms", "#9cc0f5");
    }

    // A band of columns as one outline: the highs from left to right, the lows back.
    template <typename Column>
    void Band(uint16_t channel, Column column, const char* cssClass, const char* colour) {
        const Envelope& audio = plot_.Audio();
        std::string upper;
        std::vector<std::string> lower;
        for (size_t c = 0; c < audio.Columns(); ++c) {
            std::pair<double, double> highLow = column(c);
            // Columns count from the plot's start, and the last may be short: 250 frames in
            // columns of 100 make column 2 run from 200 to 250, not to 300.
            uint64_t first = plot_.From() + c * audio.FramesPerColumn();
            uint64_t last =
                std::min(plot_.From() + audio.Frames(), first + audio.FramesPerColumn());
            // A column is at least a pixel wide, so a single spike still shows.
            double from = X(first);
            double to = std::max(X(last), from + 1);
            upper += Printed("%s%.1f,%.1f L%.1f,%.1f ", c == 0 ? "M" : "L", from,
                             Y(channel, highLow.first), to, Y(channel, highLow.first));
            // Within a column the low edge runs from right to left, and the loop below takes the
            // columns last to first. For columns a and b the outline is thus a's high, b's high,
            // b's low, a's low, without crossing itself.
            lower.push_back(Printed("L%.1f,%.1f L%.1f,%.1f ", to, Y(channel, highLow.second), from,
                                    Y(channel, highLow.second)));
        }
        // Filled only: where the stream is silent the outline has no height and nothing shows.
        svg_ << "<path class=\"" << cssClass << "\" fill=\"" << colour << "\" d=\"" << upper;
        for (auto point = lower.rbegin(); point != lower.rend(); ++point) svg_ << *point;
        svg_ << "Z\"/>\n";
    }

    // Fewer samples than pixels: the samples themselves, a line through points at their times.
    void Samples(uint16_t channel) {
        const Envelope& audio = plot_.Audio();
        SampleLine line;
        // Waveform comes here only with one frame per column, so column c is frame From() + c and
        // its high is the sample itself.
        for (size_t c = 0; c < audio.Columns(); ++c) {
            line.Add(X(plot_.From() + c), Y(channel, audio.At(c, channel).high));
        }
        svg_ << line.Svg("samples", "sample-points", 1.6);
    }

    void TimeAxis() { svg_ << foot_.Svg(LanesBottom(), width_); }

    void Silences() {
        for (const PlotSpan& span : plot_.Silences()) {
            double from = X(span.from);
            // A gap shorter than a pixel is widened to one, or it could vanish from the picture.
            double to = std::max(X(span.to), from + 1);
            svg_ << Printed(
                "<rect class=\"no-audio\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" "
                "height=\"%.1f\" fill=\"#e74c3c\" fill-opacity=\"0.25\"/>\n",
                from, top_, to - from, LanesBottom() - top_);
        }
    }

    // Marks summed up: a light band over the time they cover, a bracket under their label.
    void Summaries() {
        for (size_t i = 0; i < picture_.summaries.size(); ++i) {
            const MarkSummary& summary = picture_.summaries[i];
            const PlacedLabel& label = summaryLabels_[i];
            double from = X(summary.from);
            double to = std::max(X(summary.to), from + 2);
            const char* colour = Colour(summary.kind);
            svg_ << "<g class=\"summary\"><title>"
                 << XmlText(Printed("%s, from %.3f s to %.3f s", summary.label.c_str(),
                                    Seconds(summary.from), Seconds(summary.to)))
                 << "</title>";
            svg_ << Printed(
                "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\" "
                "fill-opacity=\"0.12\"/>",
                from, MarkTop(summary.lanes), to - from,
                MarkBottom(summary.lanes) - MarkTop(summary.lanes), colour);
            // A negative row means the label found no place: the bracket and the words are
            // dropped, while the band and its tooltip stay.
            if (label.row >= 0) {
                double y = LabelY(label.row) + 3;
                svg_ << Printed(
                    "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>", from,
                    y, to, y, colour);
                Text(label, LabelY(label.row), colour, "label");
            }
            svg_ << "</g>\n";
        }
    }

    // Each marker is a group whose title is the timeline's line, so hovering it in a browser
    // shows what `play` printed.
    void Marks() {
        for (size_t i = 0; i < picture_.marks.size(); ++i) {
            const DrawnMark& mark = picture_.marks[i];
            const PlacedLabel& label = markLabels_[i];
            double x = X(mark.frame);
            const char* colour = Colour(mark.kind);
            bool loop = mark.kind == MarkKind::kLoop;
            svg_ << "<g class=\"event\"><title>"
                 << XmlText(Printed("%.3f s  ", Seconds(mark.frame)) + mark.described)
                 << "</title>";
            // Starts just under the label, or at the lanes' top where no label stands above them:
            // loop words sit at the foot, and a label without a row is not drawn.
            double from = loop || label.row < 0 ? top_ : LabelY(label.row) + 3;
            // Over the lanes it concerns; faint and dotted from its label down to them.
            const double top = MarkTop(mark.lanes);
            // With lanes from 60 down and a label in row 0, a mark on the second channel alone is
            // dotted from 56 to 186 and solid from there to that lane's foot. A loop mark over all
            // lanes starts at their top and gets no dotted part.
            if (top > from) {
                svg_ << Printed(
                    "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                    "stroke-opacity=\"0.4\" stroke-dasharray=\"1,3\"/>",
                    x, from, x, top, colour);
                from = top;
            }
            svg_ << Printed(
                "<line%s x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"%s/>",
                loop ? " class=\"loop\"" : "", x, from, x, MarkBottom(mark.lanes), colour,
                loop ? " stroke-dasharray=\"4,3\"" : "");
            if (label.row >= 0) {
                Text(label, loop ? LanesBottom() - 4 : LabelY(label.row), colour, "label");
            }
            svg_ << "</g>\n";
        }
    }

    const StreamPlot& plot_;
    const std::vector<PlotNote>& notes_;
    const std::vector<PlotPanel>& panels_;
    std::vector<double> panelTops_;
    double width_;
    double plotWidth_;
    uint64_t frames_;
    // Built from frames_ and plotWidth_, so it must stay declared after them: members are
    // initialised in the order of declaration, whatever the order of the initialiser list.
    MarkPicture picture_;
    LabelLayout labels_;
    LabelLayout footLabels_;  // the loop marks' words, at the foot of the lanes
    PlotFoot foot_;
    std::vector<PlacedLabel> summaryLabels_;
    std::vector<PlacedLabel> markLabels_;
    double top_ = 0;
    double notesTop_ = 0;
    double height_ = 0;
    std::ostringstream svg_;
};

}  // namespace

std::string RenderSvg(const StreamPlot& plot, const std::string& title, size_t width,
                      const LoopSeam* seam) {
    std::vector<PlotPanel> panels;
    if (seam != nullptr) {
        // The lambda keeps the caller's pointer, not a copy of the seam; that is enough because
        // Render calls it before RenderSvg returns. A null seam leaves the list empty.
        panels.push_back({SeamSvgHeight(*seam), [seam](double left, double plotWidth, double top) {
                              return SeamSvg(*seam, left, plotWidth, top);
                          }});
    }
    return RenderSvg(plot, title, width, panels);
}

std::string RenderSvg(const StreamPlot& plot, const std::string& title, size_t width,
                      const std::vector<PlotPanel>& panels) {
    PlotExtras extras;
    extras.panels = panels;
    return RenderSvg(plot, title, width, extras);
}

std::string RenderSvg(const StreamPlot& plot, const std::string& title, size_t width,
                      const PlotExtras& extras) {
    return Drawing(plot, width, extras).Render(title);
}

}  // namespace tool
