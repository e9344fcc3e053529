// Stream buffers the host owns and hands to the module. The pool checks each hand-back: the
// buffer was handed in, goes back exactly once, in the order it came, with a count no larger
// than its length, and nothing was written outside it or into it after it went back.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {

class BufferPool {
  public:
    BufferPool() = default;
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;
    ~BufferPool();

    // A new buffer of `length` bytes, filled with a marker pattern; counted as handed in.
    uint8_t* Submit(uint32_t length);
    // Hands a buffer that came back in again, as a host that recycles its buffers does.
    void Resubmit(uint8_t* address);
    // Records a hand-back from the module and checks it.
    void Returned(uint8_t* address, uint32_t count);

    struct Handback {
        uint32_t index;  // in order of Submit
        uint32_t length;
        uint32_t count;
    };
    const std::vector<Handback>& Handbacks() const { return handbacks_; }
    // The bytes the module handed back in the buffer with this index (its count of them).
    std::vector<uint8_t> Data(uint32_t index) const;
    // The whole buffer as it came back, beyond its count too.
    std::vector<uint8_t> Contents(uint32_t index) const { return buffers_.at(index).atReturn; }
    // A copy of the valid bytes of the buffer that came back last, for the host to read: the
    // buffer itself is poisoned under AddressSanitizer.
    const uint8_t* LastReturned() const { return lastReturned_.data(); }
    // All bytes handed back, in order.
    std::vector<uint8_t> Stream() const;
    size_t Outstanding() const { return outstanding_.size(); }

    // Every problem seen so far, plus writes after hand-back and outside the buffers.
    std::vector<std::string> Problems() const;

    // Off for long runs: hand-backs are still checked, but neither their list nor the contents
    // are kept.
    bool keepHistory = true;

  private:
    static constexpr size_t kGuardSize = 16;
    static constexpr uint8_t kGuardByte = 0xA5;
    struct Buffer {
        std::unique_ptr<uint8_t[]> storage;  // guard, buffer, guard
        uint32_t length;
        bool returned;
        uint32_t count;
        std::vector<uint8_t> atReturn;  // contents when handed back
        uint8_t* Data() const { return storage.get() + kGuardSize; }
    };
    bool GuardsIntact(const Buffer& buffer) const;

    std::deque<Buffer> buffers_;
    std::unordered_map<const uint8_t*, uint32_t> indexByAddress_;
    std::deque<uint32_t> outstanding_;  // indices handed in and not yet back, oldest first
    std::vector<Handback> handbacks_;
    std::vector<std::string> problems_;
    std::vector<uint8_t> lastReturned_;
};

}  // namespace host
