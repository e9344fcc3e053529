// The words of an SVG picture as a reader sees them: each text element's box, from the position,
// anchor, font size and length the SVG states (the font is monospace, 0.6 em a character), and
// a check that no two boxes overlap.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace svg_text {

struct Box {
    double left, right, top, bottom;
    std::string text;
};

inline std::string Attribute(const std::string& tag, const std::string& name) {
    size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos) return "";
    at += name.size() + 3;
    return tag.substr(at, tag.find('"', at) - at);
}

inline size_t Columns(const std::string& xml) {
    // Entities count as one character; UTF-8 continuation bytes as none.
    size_t columns = 0;
    for (size_t i = 0; i < xml.size(); ++i) {
        if (xml[i] == '&') i = xml.find(';', i);
        if ((static_cast<unsigned char>(xml[i]) & 0xC0) != 0x80) ++columns;
    }
    return columns;
}

// Every text element's box, from what the SVG says of it; the font is monospace, 0.6 em wide.
inline std::vector<Box> TextBoxes(const std::string& svg) {
    std::vector<Box> boxes;
    double base = std::stod(Attribute(svg.substr(svg.find("<svg"), 400), "font-size"));
    for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
        size_t close = svg.find('>', at);
        std::string tag = svg.substr(at, close - at);
        std::string text = svg.substr(close + 1, svg.find("</text>", close) - close - 1);
        std::string size = Attribute(tag, "font-size");
        double font = size.empty() ? base : std::stod(size);
        double width = 0.6 * font * static_cast<double>(Columns(text));
        double x = std::stod(Attribute(tag, "x"));
        double y = std::stod(Attribute(tag, "y"));
        std::string anchor = Attribute(tag, "text-anchor");
        double left = anchor == "end" ? x - width : anchor == "middle" ? x - width / 2 : x;
        boxes.push_back({left, left + width, y - 0.8 * font, y + 0.2 * font, text});
    }
    return boxes;
}

inline void ExpectNoOverlap(const std::string& svg) {
    std::vector<Box> boxes = TextBoxes(svg);
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            bool overlap =
                a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
            EXPECT_FALSE(overlap) << "'" << a.text << "' at " << a.left << ".." << a.right
                                  << " meets '" << b.text << "' at " << b.left << ".." << b.right;
        }
    }
}

}  // namespace svg_text
