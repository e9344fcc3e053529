#include "frame/vfromfile.h"

namespace sonaq {

VFromFile& Instance() {
    // At unload the destructor discards the queue; an open file is left to the runtime.
    static VFromFile instance;
    return instance;
}

}  // namespace sonaq
