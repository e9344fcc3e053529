// A file on disk as a byte source. A directory is no file to read here, on either platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/byte_source.h"

namespace tool {

class InputFile final : public ByteSource {
  public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    bool Open(const std::string& path);
    uint64_t Size() const override { return size_; }
    bool Seek(uint64_t position) override;
    size_t Read(void* destination, size_t count) override;

  private:
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
};

// True when the path names a directory.
bool IsDirectory(const std::string& path);

}  // namespace tool
