#include "signal/processor_features.h"

namespace tool {

bool HasAvx() {
    // The run-time library asks the processor, and the system whether it keeps AVX's registers.
    static const bool hasAvx = [] {
        __builtin_cpu_init();  // in case this runs before the library's own constructor
        return __builtin_cpu_supports("avx") != 0;
    }();
    return hasAvx;
}

}  // namespace tool
