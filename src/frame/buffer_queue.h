// First-in first-out list of host buffers waiting to be filled. One node per buffer, allocated
// without exceptions so a failed allocation can be answered at the module boundary. Nodes of
// buffers that went back are kept for the next ones, so a steady stream allocates nothing.
#pragma once

#include <cstdint>

#include "frame/host_interfaces.h"

namespace sonaq {

struct QueuedBuffer {
    uint8_t* address;
    uint32_t length;
    // The stream host that handed the buffer in, and that gets it back, even when another host
    // was bound meanwhile.
    StreamHost* host;
};

class BufferQueue {
  public:
    BufferQueue() = default;
    BufferQueue(const BufferQueue&) = delete;
    BufferQueue& operator=(const BufferQueue&) = delete;
    // Entries still queued at unload are discarded, not handed back.
    ~BufferQueue();

    bool Empty() const { return head_ == nullptr; }
    // False when no entry could be allocated; the buffer is then not queued.
    bool Push(QueuedBuffer buffer);
    // Head entry; only valid when not Empty().
    const QueuedBuffer& Front() const { return head_->buffer; }
    QueuedBuffer Pop();

  private:
    struct Node {
        QueuedBuffer buffer;
        Node* next;
    };
    static constexpr uint32_t kMostSpares = 64;
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    Node* spares_ = nullptr;
    uint32_t spareCount_ = 0;
};

}  // namespace sonaq
