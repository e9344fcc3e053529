/*
 * Keeps a linked queue beside a stack of emptied nodes: Pop feeds the stack, and Push draws on it
 * before allocating.
 */
#include "frame/buffer_queue.h"

#include <new>

namespace sonaq {

BufferQueue::~BufferQueue() {
    while (!Empty()) Pop();
    while (spares_ != nullptr) {
        Node* next = spares_->next;
        delete spares_;
        spares_ = next;
    }
}

bool BufferQueue::Push(QueuedBuffer buffer) {
    Node* node = spares_;
    if (node != nullptr) {
        spares_ = node->next;
        --spareCount_;
        *node = Node{buffer, nullptr};
    } else {
        node = new (std::nothrow) Node{buffer, nullptr};
        if (node == nullptr) return false;
    }
    if (tail_ == nullptr) {
        head_ = node;
    } else {
        tail_->next = node;
    }
    tail_ = node;
    return true;
}

QueuedBuffer BufferQueue::Pop() {
    Node* node = head_;
    QueuedBuffer buffer = node->buffer;
    head_ = node->next;
    // Without this, the next Push would link through a recycled or deleted node and leave head_
    // null.
    if (head_ == nullptr) tail_ = nullptr;
    // With 64 spares held, further nodes are freed, which bounds the memory kept after a burst.
    if (spareCount_ < kMostSpares) {
        node->next = spares_;
        spares_ = node;
        ++spareCount_;
    } else {
        delete node;
    }
    return buffer;
}

}  // namespace sonaq
