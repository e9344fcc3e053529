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

BufferPool::~BufferPool() {
    for (Buffer& buffer : buffers_) UNPOISON(buffer.Data(), buffer.length);
}

uint8_t* BufferPool::Submit(uint32_t length) {
    Buffer buffer;
    buffer.storage.reset(new uint8_t[length + 2 * kGuardSize]);
    std::memset(buffer.storage.get(), kGuardByte, length + 2 * kGuardSize);
    // A pattern unlike any fixture data, so an unfilled byte stands out; copied from a block of
    // whole periods rather than computed byte by byte.
    static const std::vector<uint8_t> pattern = [] {
        std::vector<uint8_t> bytes(7 * 1024);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0xC0 + i % 7);
        return bytes;
    }();
    for (uint32_t done = 0; done < length;) {
        uint32_t step = std::min<uint32_t>(length - done, static_cast<uint32_t>(pattern.size()));
        std::memcpy(buffer.Data() + done, pattern.data(), step);
        done += step;
    }
    buffer.length = length;
    buffer.returned = false;
    buffer.count = 0;
    buffers_.push_back(std::move(buffer));
    indexByAddress_[buffers_.back().Data()] = static_cast<uint32_t>(buffers_.size() - 1);
    outstanding_.push_back(static_cast<uint32_t>(buffers_.size() - 1));
    return buffers_.back().Data();
}

void BufferPool::Resubmit(uint8_t* address) {
    auto found = indexByAddress_.find(address);
    if (found == indexByAddress_.end() || !buffers_[found->second].returned) {
        problems_.push_back("a buffer was handed in again before it came back");
        return;
    }
    Buffer& buffer = buffers_[found->second];
    UNPOISON(buffer.Data(), buffer.length);
    buffer.returned = false;
    buffer.atReturn.clear();
    outstanding_.push_back(found->second);
}

void BufferPool::Returned(uint8_t* address, uint32_t count) {
    auto found = indexByAddress_.find(address);
    if (found == indexByAddress_.end()) {
        problems_.push_back("a buffer that was never handed in came back");
        return;
    }
    uint32_t index = found->second;
    Buffer& buffer = buffers_[index];
    std::string name = "buffer " + std::to_string(index);
    if (buffer.returned) {
        problems_.push_back(name + " came back twice");
        return;
    }
    if (outstanding_.empty() || outstanding_.front() != index) {
        problems_.push_back(name + " came back out of order");
    }
    outstanding_.erase(std::find(outstanding_.begin(), outstanding_.end(), index));
    if (count > buffer.length) {
        problems_.push_back(name + " came back with " + std::to_string(count) + " of " +
                            std::to_string(buffer.length) + " bytes");
    }
    if (!GuardsIntact(buffer)) problems_.push_back(name + ": written outside its bounds");
    buffer.returned = true;
    buffer.count = std::min(count, buffer.length);
    lastReturned_.assign(buffer.Data(), buffer.Data() + buffer.count);
    if (keepHistory) {
        buffer.atReturn.assign(buffer.Data(), buffer.Data() + buffer.length);
        handbacks_.push_back({index, buffer.length, count});
    }
    POISON(buffer.Data(), buffer.length);
}

std::vector<uint8_t> BufferPool::Data(uint32_t index) const {
    const Buffer& buffer = buffers_.at(index);
    if (buffer.atReturn.size() < buffer.count) return {};
    return std::vector<uint8_t>(buffer.atReturn.begin(), buffer.atReturn.begin() + buffer.count);
}

std::vector<uint8_t> BufferPool::Stream() const {
    std::vector<uint8_t> stream;
    for (const Handback& handback : handbacks_) {
        std::vector<uint8_t> data = Data(handback.index);
        stream.insert(stream.end(), data.begin(), data.end());
    }
    return stream;
}

bool BufferPool::GuardsIntact(const Buffer& buffer) const {
    const uint8_t* before = buffer.storage.get();
    const uint8_t* after = buffer.Data() + buffer.length;
    for (size_t i = 0; i < kGuardSize; ++i) {
        if (before[i] != kGuardByte || after[i] != kGuardByte) return false;
    }
    return true;
}

std::vector<std::string> BufferPool::Problems() const {
    std::vector<std::string> problems = problems_;
    for (size_t i = 0; i < buffers_.size(); ++i) {
        const Buffer& buffer = buffers_[i];
        auto name = [i] { return "buffer " + std::to_string(i); };
        if (!GuardsIntact(buffer)) problems.push_back(name() + ": written outside its bounds");
        // Poisoned buffers are not read here: a late write was caught when it happened.
        bool poisoned = false;
#if defined(SONAQ_HOST_POISONS)
        poisoned = buffer.returned;
#endif
        if (buffer.returned && !poisoned && !buffer.atReturn.empty() &&
            std::memcmp(buffer.atReturn.data(), buffer.Data(), buffer.length) != 0) {
            problems.push_back(name() + ": written after it came back");
        }
    }
    return problems;
}

}  // namespace host
