// Samples drawn as they are, for a stretch shorter than the picture has pixels: a line through a
// point at each sample's exact time.
#pragma once

#include <string>
#include <vector>

namespace tool {

class SampleLine {
  public:
    void Add(double x, double y) { points_.push_back({x, y}); }
    // The line, with `lineClass`, and its points, with `pointsClass`, as circles of `radius`.
    std::string Svg(const char* lineClass, const char* pointsClass, double radius) const;

  private:
    struct Point {
        double x;
        double y;
    };
    std::vector<Point> points_;
};

}  // namespace tool
