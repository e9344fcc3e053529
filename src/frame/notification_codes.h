// The codes the module passes to the script's two callbacks.
#pragma once

#include <cstdint>

namespace sonaq {

// OnSonaqState codes.
constexpr int32_t kStateClosed = 0;
constexpr int32_t kStateOpened = 1;
// OnSonaqError codes.
constexpr int32_t kErrorNoFile = 1;
constexpr int32_t kErrorCannotOpen = 2;
constexpr int32_t kErrorEndOfFile = 5;
constexpr int32_t kErrorEventWithoutFile = 6;

}  // namespace sonaq
