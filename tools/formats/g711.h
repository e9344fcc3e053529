// The telephone companding laws: 8-bit µ-law and A-law codes to 16-bit linear samples, as the
// ITU-T G.711 tables give them (µ-law reaches +-32124, A-law +-32256).
#pragma once

#include <cstdint>

namespace tool {

int16_t MuLawToLinear(uint8_t code);
int16_t ALawToLinear(uint8_t code);

}  // namespace tool
