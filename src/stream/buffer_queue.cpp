/*
 * A first-in, first-out linked list of waiting buffers, in which Push and Pop keep head_ and tail_
 * either both null or both set.
 */
#include "stream/buffer_queue.h"

#include <new>

namespace sonaq {

BufferQueue::~BufferQueue() {
    while (!Empty()) Pop();
}

bool BufferQueue::Push(QueuedBuffer buffer) {
    Node* node = new (std::nothrow) Node{buffer, nullptr};
    if (node == nullptr) return false;
    if (tail_ == nullptr) {
        head_ = node;
    } else {
        tail_->next = node;
    }
    tail_ = node;
    return true;
}

QueuedBuffer BufferQueue::Pop() {
    // The queue must not be empty, since head_ is dereferenced unchecked.
    Node* node = head_;
    QueuedBuffer buffer = node->buffer;
    head_ = node->next;
    if (head_ == nullptr) tail_ = nullptr;
    delete node;
    return buffer;
}

}  // namespace sonaq
