/*
 * Writes the stored points as one polyline in the order they were added, then as circles in a
 * group after it, so that the circles are painted over the line.
 */
#include "plot/sample_line.h"

#include "util/text_format.h"

namespace tool {

std::string SampleLine::Svg(const char* lineClass, const char* pointsClass, double radius) const {
    std::string svg =
        Printed("<polyline class=\"%s\" fill=\"none\" stroke=\"#2a6fdb\" points=\"", lineClass);
    for (const Point& p : points_) svg += Printed("%.2f,%.2f ", p.x, p.y);
    svg += Printed("\"/>\n<g class=\"%s\" fill=\"#2a6fdb\">", pointsClass);
    for (const Point& p : points_) {
        svg += Printed("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.1f\"/>", p.x, p.y, radius);
    }
    return svg + "</g>\n";
}

}  // namespace tool
