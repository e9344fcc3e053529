// A file read in order or at given positions, with 64-bit positions on both builds: files over
// 2 GiB are common for long recordings, and a 32-bit `long` cannot reach into them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tool {

class InputFile {
  public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    bool Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }
    uint64_t Size() const { return size_; }
    bool Seek(uint64_t position);
    // Reads up to `count` bytes from the current position; fewer at the end or on an error.
    size_t Read(void* destination, size_t count);
    // Exactly `count` bytes at `position`, or false.
    bool ReadAt(uint64_t position, void* destination, size_t count);
    // True when a read failed for another reason than the end of the file.
    bool Failed() const { return file_ != nullptr && std::ferror(file_) != 0; }

  private:
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
};

}  // namespace tool
