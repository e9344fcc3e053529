// Bytes read in order or at given positions, from a file or from memory, with 64-bit positions on
// both builds: files over 2 GiB are common for long recordings, and a 32-bit `long` cannot reach
// into them. Everything that reads a file's layout or samples reads through this, so it can be
// tried on bytes in memory as it runs on files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tool {

class ByteSource {
  public:
    virtual uint64_t Size() const = 0;
    virtual bool Seek(uint64_t position) = 0;
    // Reads up to `count` bytes from the current position; fewer at the end or on an error.
    virtual size_t Read(void* destination, size_t count) = 0;

    // Exactly `count` bytes at `position`, or false.
    bool ReadAt(uint64_t position, void* destination, size_t count) {
        if (position > Size() || count > Size() - position || !Seek(position)) return false;
        return Read(destination, count) == count;
    }

  protected:
    ~ByteSource() = default;
};

// Bytes someone else keeps, for as long as the source is used.
class MemoryBytes final : public ByteSource {
  public:
    MemoryBytes(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Seek(uint64_t position) override;
    size_t Read(void* destination, size_t count) override;

  private:
    const uint8_t* bytes_;
    size_t size_;
    size_t position_ = 0;
};

}  // namespace tool
