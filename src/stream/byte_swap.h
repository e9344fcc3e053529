#pragma once

#include <cstdint>
#include <cstring>

namespace sonaq {

// Exchanges the bytes of each pair in place (0 and 1, 2 and 3, ...), turning little-endian
// 16-bit samples into big-endian ones; a trailing odd byte stays. Each pair is rotated as one
// 16-bit word, which the compiler turns into SSE2 shifts over 16 bytes at a time.
inline void SwapBytePairs(uint8_t* bytes, uint32_t length) {
    uint32_t pairs = length / 2;
#pragma GCC unroll 4
    for (uint32_t i = 0; i < pairs; ++i) {
        uint16_t pair;
        std::memcpy(&pair, bytes + 2 * i, sizeof pair);
        pair = static_cast<uint16_t>(pair >> 8 | pair << 8);
        std::memcpy(bytes + 2 * i, &pair, sizeof pair);
    }
}

}  // namespace sonaq
