// Places the labels of a picture so that no two overlap, wherever the SVG is opened: labels are
// set in a monospace font, so each one's width is known (0.6 em a character), and each goes into
// the first of a few rows where it fits beside its mark, or ends at its mark near the right
// edge; where it fits nowhere it is shortened to the room there is, its full text left to the
// hover title; where not even a few characters fit it is left out, and counted.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tool {

// The labels' font, which the picture's text elements state.
constexpr double kLabelFontSize = 11;
constexpr double kLabelCharWidth = 0.6 * kLabelFontSize;

// Characters of UTF-8 text, as a monospace font sets them.
size_t TextColumns(const std::string& text);
// The text cut to `columns` characters, the last of them an ellipsis.
std::string Shortened(const std::string& text, size_t columns);

struct PlacedLabel {
    int row = -1;      // -1: left out
    double x = 0;      // where the text is anchored
    bool end = false;  // anchored at its end (text-anchor="end")
    std::string shown;
};

class LabelLayout {
  public:
    // Labels go between `left` and `right` in up to `rows` rows.
    LabelLayout(double left, double right, int rows);

    // A label for a mark at `anchor`; labels may come in any order.
    PlacedLabel Place(double anchor, const std::string& text);

    // Rows that hold a label.
    int RowsUsed() const { return rowsUsed_; }
    size_t LeftOut() const { return leftOut_; }

  private:
    struct Taken {
        double from;
        double to;
    };
    bool Free(int row, double from, double to) const;
    // The room from `from` rightwards in `row`, to the next label or the right edge.
    double RoomFrom(int row, double from) const;
    void Take(int row, double from, double to, PlacedLabel& label);

    double left_;
    double right_;
    std::vector<std::vector<Taken>> rows_;
    int rowsUsed_ = 0;
    size_t leftOut_ = 0;
};

}  // namespace tool
