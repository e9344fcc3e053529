/*
 * Places labels greedily: each is tried at full length to the right of its mark, then to the left,
 * then cut to the widest gap on the right. Every placement is recorded in its row, and later
 * labels are tested against it, so earlier labels never move and the order of calls shapes the
 * result.
 */
#include "plot/label_layout.h"

#include <algorithm>

namespace tool {
namespace {

// Between a mark and its text, and between two labels in a row.
constexpr double kGap = 3;
// Fewer characters than this say nothing: the label is left out instead.
constexpr size_t kFewestColumns = 4;

}  // namespace

size_t TextColumns(const std::string& text) {
    size_t columns = 0;
    for (unsigned char c : text) {
        // UTF-8 continuation bytes look like 10xxxxxx and are skipped, so a two-byte letter counts
        // once.
        if ((c & 0xC0) != 0x80) ++columns;
    }
    return columns;
}

std::string Shortened(const std::string& text, size_t columns) {
    if (TextColumns(text) <= columns) return text;
    std::string cut;
    size_t kept = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Stops where the last allowed character would start, leaving its place to the ellipsis:
        // "abcdef" cut to 4 gives "abc" and the ellipsis. No character is split.
        if ((c & 0xC0) != 0x80 && ++kept == columns) break;
        cut += text[i];
    }
    return cut + "\u2026";
}

LabelLayout::LabelLayout(double left, double right, int rows)
    : left_(left), right_(right), rows_(static_cast<size_t>(rows < 1 ? 1 : rows)) {}

bool LabelLayout::Free(int row, double from, double to) const {
    if (from < left_ || to > right_) return false;
    for (const Taken& taken : rows_[static_cast<size_t>(row)]) {
        // Both sides are widened by kGap, so labels exactly 3 apart still fit.
        if (from < taken.to + kGap && taken.from < to + kGap) return false;
    }
    return true;
}

double LabelLayout::RoomFrom(int row, double from) const {
    double end = right_;
    for (const Taken& taken : rows_[static_cast<size_t>(row)]) {
        if (taken.to + kGap > from && taken.from < from) return 0;  // inside another label
        if (taken.from >= from) end = std::min(end, taken.from - kGap);
    }
    // Can be negative when `from` lies past the right edge; Place accepts only room above 0.
    return end - from;
}

void LabelLayout::Take(int row, double from, double to, PlacedLabel& label) {
    rows_[static_cast<size_t>(row)].push_back({from, to});
    label.row = row;
    rowsUsed_ = std::max(rowsUsed_, row + 1);
}

PlacedLabel LabelLayout::Place(double anchor, const std::string& text) {
    PlacedLabel label;
    const double width = kLabelCharWidth * static_cast<double>(TextColumns(text));
    const int rows = static_cast<int>(rows_.size());
    // Beside the mark, in the first row with room; else ending at the mark.
    for (bool end : {false, true}) {
        const double from = end ? anchor - kGap - width : anchor + kGap;
        for (int row = 0; row < rows; ++row) {
            if (Free(row, from, from + width)) {
                label.x = end ? anchor - kGap : from;
                label.end = end;
                label.shown = text;
                Take(row, from, from + width, label);
                return label;
            }
        }
    }
    // Shortened to the most room any row has beside the mark.
    const double from = anchor + kGap;
    int best = -1;
    double room = 0;
    for (int row = 0; row < rows; ++row) {
        double here = RoomFrom(row, from);
        if (here > room) {
            room = here;
            best = row;
        }
    }
    // Rounded down so the text stays within the gap: 47 units at 6.6 each hold 7 characters.
    const size_t columns = static_cast<size_t>(room / kLabelCharWidth);
    if (best < 0 || columns < kFewestColumns || from < left_) {
        ++leftOut_;
        return label;
    }
    label.shown = Shortened(text, columns);
    label.x = from;
    // Reserves the width of the shortened text, not the whole gap.
    Take(best, from, from + kLabelCharWidth * static_cast<double>(TextColumns(label.shown)), label);
    return label;
}

}  // namespace tool
