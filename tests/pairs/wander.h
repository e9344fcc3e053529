// A slow random wander about 0, as a level or a phase drifts from moment to moment.
#pragma once

#include <cmath>

#include "material.h"

namespace pairs {

// A step a moment: uniform draws through a one-pole filter whose time constant is `seconds`,
// scaled back up by what the filter takes away, so that it spreads by `spread` about 0.
class Wander {
  public:
    Wander(double seconds, double spread, double step)
        : pole_(std::exp(-step / seconds)),
          scale_(spread / std::sqrt((1 - pole_) / (1 + pole_) / 3)) {}
    double Next(Random& random) {
        x_ = pole_ * x_ + (1 - pole_) * random.Between(-1, 1);
        return scale_ * x_;
    }

  private:
    double pole_, scale_, x_ = 0;
};

}  // namespace pairs
