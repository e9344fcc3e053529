// Stream buffers the host owns and hands to the module. The pool checks each hand-back: the
// buffer was handed in, goes back exactly once, in the order it came, with a count no larger
// than its length, and nothing was written outside it or into it after it went back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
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
        size_t historyOffset;  // where its contents at return are kept
    };
    const std::vector<Handback>& Handbacks() const { return handbacks_; }
    // The bytes the module handed back in the buffer with this index (its count of them), the
    // last time it came back.
    std::vector<uint8_t> Data(uint32_t index) const { return LastHandback(index, false); }
    // The whole buffer as it came back last, beyond its count too.
    std::vector<uint8_t> Contents(uint32_t index) const { return LastHandback(index, true); }
    // A copy of the valid bytes of the buffer that came back last, for the host to read: the
    // buffer itself is poisoned under AddressSanitizer. Valid until the next hand-back.
    const uint8_t* LastReturned() const { return lastReturned_; }
    // All bytes handed back, in order.
    std::vector<uint8_t> Stream() const;
    size_t Outstanding() const { return outstanding_.size(); }

    // Every problem seen so far, plus writes after hand-back and outside the buffers.
    std::vector<std::string> Problems() const;

    // Forgets every buffer and problem, keeping the memory for the next buffers, so a host that
    // runs session after session allocates nothing once it has run the largest. Buffers still out
    // keep their memory, guarded, until the pool goes.
    void Clear();

    // Off for long runs: hand-backs are still checked, but neither their list nor the contents
    // are kept.
    bool keepHistory = true;
    // Whether a write into a buffer after it came back is caught without its history: under
    // AddressSanitizer, where returned buffers and the guards are poisoned.
    static bool CatchesLateWrites();

  private:
    static constexpr size_t kGuardSize = 16;
    static constexpr uint8_t kGuardByte = 0xA5;
    static constexpr size_t kNoHistory = ~static_cast<size_t>(0);
    struct Buffer {
        uint8_t* data;
        uint32_t length;
        bool returned;
        uint32_t count;
        size_t historyOffset;  // of its last hand-back, or kNoHistory
    };
    // Buffers are carved one after another, each between two guards and followed by a gap, out
    // of blocks that double in size, so addresses rise with the index inside a block and a lookup
    // stays short.
    struct Block {
        std::unique_ptr<uint8_t[]> storage;
        size_t size;
        size_t used;
        uint32_t firstIndex;  // of the buffers carved from it since the last Clear
        uint32_t endIndex;
    };
    uint8_t* Carve(uint32_t length, uint32_t index);
    std::vector<uint8_t> LastHandback(uint32_t index, bool wholeBuffer) const;
    // The index of the buffer at `address`, or -1 when none starts there.
    int64_t IndexOf(const uint8_t* address) const;
    bool GuardsIntact(const Buffer& buffer) const;
    const uint8_t* History(size_t offset) const { return history_.data() + offset; }

    std::vector<Block> blocks_;
    size_t currentBlock_ = 0;
    std::vector<Block> retired_;  // blocks that held buffers still out at a Clear
    std::vector<Buffer> buffers_;
    std::deque<uint32_t> outstanding_;  // indices handed in and not yet back, oldest first
    std::vector<Handback> handbacks_;
    std::vector<uint8_t> history_;  // the contents of every hand-back, one after another
    std::vector<std::string> problems_;
    const uint8_t* lastReturned_ = nullptr;  // into the history, or the copy without one
    std::vector<uint8_t> lastReturnedCopy_;
};

}  // namespace host
