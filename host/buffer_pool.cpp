#include "buffer_pool.h"

#include <algorithm>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define SONAQ_HOST_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SONAQ_HOST_POISONS 1
#endif
#endif

#if defined(SONAQ_HOST_POISONS)
#include <sanitizer/asan_interface.h>
// Under AddressSanitizer a buffer that went back is poisoned, so any later write by the module
// is caught where it happens.
#define POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define POISON(address, size) ((void)(address), (void)(size))
#define UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace host {

namespace {

constexpr size_t kFirstBlockSize = 64 * 1024;
constexpr size_t kLargestDoubledBlock = 16 * 1024 * 1024;
constexpr size_t kAlignment = 16;

size_t RoundUp(size_t size) {
    return (size + kAlignment - 1) / kAlignment * kAlignment;
}

// A pattern unlike any fixture data, so an unfilled byte stands out; copied from a block of
// whole periods rather than computed byte by byte.
void FillWithPattern(uint8_t* data, uint32_t length) {
    static const std::vector<uint8_t> pattern = [] {
        std::vector<uint8_t> bytes(7 * 1024);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0xC0 + i % 7);
        return bytes;
    }();
    for (uint32_t done = 0; done < length;) {
        uint32_t step = std::min<uint32_t>(length - done, static_cast<uint32_t>(pattern.size()));
        std::memcpy(data + done, pattern.data(), step);
        done += step;
    }
}

std::string BufferName(uint32_t index) {
    return "buffer " + std::to_string(index);
}

}  // namespace

BufferPool::~BufferPool() {
    for (Block& block : blocks_) UNPOISON(block.storage.get(), block.size);
    for (Block& block : retired_) UNPOISON(block.storage.get(), block.size);
}

uint8_t* BufferPool::Carve(uint32_t length, uint32_t index) {
    // Behind each buffer a poisoned gap that grows with it, as the allocator's own red zones do,
    // so an overrun by more than the guard does not land unseen in the next buffer.
    size_t gap = std::max(kGuardSize, std::min<size_t>(length / 4, 2048));
    size_t need = RoundUp(kGuardSize + length + gap);
    while (currentBlock_ < blocks_.size() &&
           blocks_[currentBlock_].size - blocks_[currentBlock_].used < need) {
        ++currentBlock_;
    }
    if (currentBlock_ == blocks_.size()) {
        size_t size = blocks_.empty() ? kFirstBlockSize
                                      : std::min(2 * blocks_.back().size, kLargestDoubledBlock);
        size = std::max(size, need);
        blocks_.push_back({std::unique_ptr<uint8_t[]>(new uint8_t[size]), size, 0, 0, 0});
        // Nothing in a block is the module's to touch but the buffers it was handed.
        POISON(blocks_.back().storage.get(), size);
    }
    Block& block = blocks_[currentBlock_];
    if (block.firstIndex == block.endIndex) block.firstIndex = index;
    block.endIndex = index + 1;
    uint8_t* start = block.storage.get() + block.used;
    block.used += need;

    uint8_t* data = start + kGuardSize;
    UNPOISON(start, kGuardSize + length + kGuardSize);
    std::memset(start, kGuardByte, kGuardSize);
    std::memset(data + length, kGuardByte, kGuardSize);
    // Under AddressSanitizer the guards and the gap stay poisoned, so a write into them is caught
    // where it happens; elsewhere the guards' bytes are checked.
    POISON(start, kGuardSize);
    POISON(data + length, need - kGuardSize - length);
    return data;
}

int64_t BufferPool::IndexOf(const uint8_t* address) const {
    // Buffers mostly come back in the order they went in.
    if (!outstanding_.empty() && buffers_[outstanding_.front()].data == address) {
        return outstanding_.front();
    }
    for (const Block& block : blocks_) {
        const uint8_t* begin = block.storage.get();
        if (block.firstIndex == block.endIndex || address < begin ||
            address >= begin + block.used) {
            continue;
        }
        auto first = buffers_.begin() + block.firstIndex;
        auto last = buffers_.begin() + block.endIndex;
        auto found = std::lower_bound(
            first, last, address,
            [](const Buffer& buffer, const uint8_t* a) { return buffer.data < a; });
        if (found != last && found->data == address) return found - buffers_.begin();
        return -1;
    }
    return -1;
}

uint8_t* BufferPool::Submit(uint32_t length) {
    uint32_t index = static_cast<uint32_t>(buffers_.size());
    uint8_t* data = Carve(length, index);
    FillWithPattern(data, length);
    buffers_.push_back({data, length, false, 0, kNoHistory});
    outstanding_.push_back(index);
    return data;
}

void BufferPool::Resubmit(uint8_t* address) {
    int64_t found = IndexOf(address);
    if (found < 0 || !buffers_[found].returned) {
        problems_.push_back("a buffer was handed in again before it came back");
        return;
    }
    Buffer& buffer = buffers_[found];
    UNPOISON(buffer.data, buffer.length);
    buffer.returned = false;
    buffer.historyOffset = kNoHistory;
    outstanding_.push_back(static_cast<uint32_t>(found));
}

void BufferPool::Returned(uint8_t* address, uint32_t count) {
    int64_t found = IndexOf(address);
    if (found < 0) {
        problems_.push_back("a buffer that was never handed in came back");
        return;
    }
    uint32_t index = static_cast<uint32_t>(found);
    Buffer& buffer = buffers_[index];
    if (buffer.returned) {
        problems_.push_back(BufferName(index) + " came back twice");
        return;
    }
    if (outstanding_.front() == index) {
        outstanding_.pop_front();
    } else {
        problems_.push_back(BufferName(index) + " came back out of order");
        outstanding_.erase(std::find(outstanding_.begin(), outstanding_.end(), index));
    }
    if (count > buffer.length) {
        problems_.push_back(BufferName(index) + " came back with " + std::to_string(count) +
                            " of " + std::to_string(buffer.length) + " bytes");
    }
    if (!GuardsIntact(buffer))
        problems_.push_back(BufferName(index) + ": written outside its bounds");
    buffer.returned = true;
    buffer.count = std::min(count, buffer.length);
    if (keepHistory) {
        buffer.historyOffset = history_.size();
        history_.insert(history_.end(), buffer.data, buffer.data + buffer.length);
        handbacks_.push_back({index, buffer.length, count, buffer.historyOffset});
        lastReturned_ = History(buffer.historyOffset);
    } else {
        lastReturnedCopy_.assign(buffer.data, buffer.data + buffer.count);
        lastReturned_ = lastReturnedCopy_.data();
    }
    POISON(buffer.data, buffer.length);
}

std::vector<uint8_t> BufferPool::LastHandback(uint32_t index, bool wholeBuffer) const {
    const Buffer& buffer = buffers_.at(index);
    if (buffer.historyOffset == kNoHistory) return {};
    const uint8_t* contents = History(buffer.historyOffset);
    return std::vector<uint8_t>(contents, contents + (wholeBuffer ? buffer.length : buffer.count));
}

std::vector<uint8_t> BufferPool::Stream() const {
    std::vector<uint8_t> stream;
    size_t size = 0;
    for (const Handback& handback : handbacks_) size += std::min(handback.count, handback.length);
    stream.reserve(size);
    for (const Handback& handback : handbacks_) {
        const uint8_t* contents = History(handback.historyOffset);
        stream.insert(stream.end(), contents, contents + std::min(handback.count, handback.length));
    }
    return stream;
}

bool BufferPool::CatchesLateWrites() {
#if defined(SONAQ_HOST_POISONS)
    return true;
#else
    return false;
#endif
}

bool BufferPool::GuardsIntact(const Buffer& buffer) const {
#if defined(SONAQ_HOST_POISONS)
    // Poisoned: a write into a guard was reported when it happened, and reading one would be too.
    (void)buffer;
    return true;
#else
    const uint8_t* before = buffer.data - kGuardSize;
    const uint8_t* after = buffer.data + buffer.length;
    for (size_t i = 0; i < kGuardSize; ++i) {
        if (before[i] != kGuardByte || after[i] != kGuardByte) return false;
    }
    return true;
#endif
}

std::vector<std::string> BufferPool::Problems() const {
    std::vector<std::string> problems = problems_;
    for (size_t i = 0; i < buffers_.size(); ++i) {
        const Buffer& buffer = buffers_[i];
        uint32_t index = static_cast<uint32_t>(i);
        if (!GuardsIntact(buffer))
            problems.push_back(BufferName(index) + ": written outside its bounds");
        // Poisoned buffers are not read here: a late write was caught when it happened.
        bool poisoned = false;
#if defined(SONAQ_HOST_POISONS)
        poisoned = buffer.returned;
#endif
        if (buffer.returned && !poisoned && buffer.historyOffset != kNoHistory &&
            std::memcmp(History(buffer.historyOffset), buffer.data, buffer.length) != 0) {
            problems.push_back(BufferName(index) + ": written after it came back");
        }
    }
    return problems;
}

void BufferPool::Clear() {
    if (!outstanding_.empty()) {
        // The module may still write into those: their blocks stay as they are.
        for (Block& block : blocks_) retired_.push_back(std::move(block));
        blocks_.clear();
    }
    for (Block& block : blocks_) {
        // Beyond what was carved, a block is still poisoned.
        POISON(block.storage.get(), block.used);
        block.used = 0;
        block.firstIndex = block.endIndex = 0;
    }
    currentBlock_ = 0;
    buffers_.clear();
    outstanding_.clear();
    handbacks_.clear();
    history_.clear();
    problems_.clear();
    lastReturned_ = nullptr;
    lastReturnedCopy_.clear();
}

}  // namespace host
