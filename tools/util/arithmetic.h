// Small arithmetic several passes share, in one place so that each computes it alike.
#pragma once

#include <algorithm>
#include <vector>

namespace tool {

inline double Sq(double x) {
    return x * x;
}

// The middle of `values`, which it reorders; the upper of the two middles of an even count, as
// a placement or an offset taken from it is one of the values. Not empty.
inline double Median(std::vector<double>& values) {
    const auto middle = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace tool
