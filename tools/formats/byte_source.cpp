/*
 * Serves reads from a caller's memory, keeping the position at or below the size so that the count
 * of bytes left cannot wrap.
 */
#include "formats/byte_source.h"

#include <cstring>

namespace tool {

bool MemoryBytes::Seek(uint64_t position) {
    if (position > size_) return false;
    position_ = static_cast<size_t>(position);
    return true;
}

size_t MemoryBytes::Read(void* destination, size_t count) {
    size_t taken = count < size_ - position_ ? count : size_ - position_;
    if (taken > 0) std::memcpy(destination, bytes_ + position_, taken);
    position_ += taken;
    return taken;
}

}  // namespace tool
