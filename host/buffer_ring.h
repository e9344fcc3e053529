// The loop of a host that keeps a few buffers going round: each buffer that comes back is
// handed in again, oldest first, for as long as the host wants more audio and buffers come back.
// `play`, `bench` and the soak all stream this way.
#pragma once

#include <cstdint>
#include <deque>

namespace host {

class BufferRing {
  public:
    // Called from the streaming service's ReturnBuffer: the buffer is the host's again.
    void Returned(uint8_t* buffer) { free_.push_back(buffer); }

    // Hands each buffer that came back in again through `handIn(buffer)`, oldest first, while
    // `wanted()` holds. Stops when none is free: the module kept them all, for want of a file.
    template <typename HandIn, typename Wanted>
    void Recycle(HandIn handIn, Wanted wanted) {
        while (!free_.empty() && wanted()) {
            uint8_t* buffer = free_.front();
            free_.pop_front();
            handIn(buffer);
        }
    }

    bool Empty() const { return free_.empty(); }

  private:
    std::deque<uint8_t*> free_;
};

}  // namespace host
