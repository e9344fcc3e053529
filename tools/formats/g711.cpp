#include "formats/g711.h"

namespace tool {

int16_t MuLawToLinear(uint8_t code) {
    // Codes are stored inverted; each segment doubles the step of the one below, with a bias of
    // 0x84 that keeps the segments joined.
    uint8_t u = static_cast<uint8_t>(~code);
    int magnitude = (((u & 0x0F) << 3) + 0x84) << ((u >> 4) & 0x07);
    return static_cast<int16_t>((u & 0x80) != 0 ? 0x84 - magnitude : magnitude - 0x84);
}

int16_t ALawToLinear(uint8_t code) {
    // Even bits are stored inverted; the lowest segment is linear, the others double.
    uint8_t a = static_cast<uint8_t>(code ^ 0x55);
    int magnitude = (a & 0x0F) << 4;
    int segment = (a >> 4) & 0x07;
    if (segment == 0) {
        magnitude += 8;
    } else {
        magnitude = (magnitude + 0x108) << (segment - 1);
    }
    return static_cast<int16_t>((a & 0x80) != 0 ? magnitude : -magnitude);
}

}  // namespace tool
