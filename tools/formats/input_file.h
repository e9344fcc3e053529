// A file on disk as a byte source. Only a regular file is opened: a directory is no file to
// read, and a FIFO or a device would make the open wait or read for ever.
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

    // False, with the system's reason in Error(), when the file cannot be opened.
    bool Open(const std::string& path);
    const std::string& Error() const { return error_; }
    uint64_t Size() const override { return size_; }
    bool Seek(uint64_t position) override;
    size_t Read(void* destination, size_t count) override;

  private:
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
    std::string error_;
};

// Whether `path` names a regular file that exists; else false, with the reason as the system
// says it ("No such file or directory", "Is a directory", ...) or "not a regular file".
bool IsRegularFile(const std::string& path, std::string& why);
// The same, and the tool may read it: else false, with the system's reason ("Permission
// denied"), as the module, which only finds it cannot open the file, would not say.
bool IsReadableFile(const std::string& path, std::string& why);

// True when the path names a directory.
bool IsDirectory(const std::string& path);
// Makes the directory `path` in its existing parent; false, with errno set, when it cannot.
bool MakeDirectory(const std::string& path);

}  // namespace tool
