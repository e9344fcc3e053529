#pragma once

#include <cstdint>

namespace sonaq {

// Exchanges the bytes of each pair in place (0 and 1, 2 and 3, ...), turning little-endian
// 16-bit samples into big-endian ones; a trailing odd byte stays. Written as a plain loop over
// pairs so the compiler can vectorise it.
inline void SwapBytePairs(uint8_t* bytes, uint32_t length) {
    uint32_t pairs = length / 2;
    for (uint32_t i = 0; i < pairs; ++i) {
        uint8_t first = bytes[2 * i];
        bytes[2 * i] = bytes[2 * i + 1];
        bytes[2 * i + 1] = first;
    }
}

}  // namespace sonaq
