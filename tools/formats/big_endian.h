// The big-endian words of AIFF and AU headers.
#pragma once

#include <cstdint>

namespace tool {

inline uint16_t Be16(const uint8_t* b) {
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}
inline uint32_t Be32(const uint8_t* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

}  // namespace tool
