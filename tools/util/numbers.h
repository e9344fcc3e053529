// Constants the tool's arithmetic shares.
#pragma once

#include <cstdint>

namespace tool {

constexpr double kPi = 3.14159265358979323846;
// The scale of a 32.32 fixed-point number's fraction, and one past the largest 32-bit value.
constexpr double kTwoTo32 = 4294967296.0;

}  // namespace tool
