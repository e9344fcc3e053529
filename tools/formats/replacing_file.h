// Writes a file so that it appears whole or not at all: the bytes go to a new temporary file
// beside the target, which replaces the target only once everything was written and closed. A
// failure, a full disk or a crash leaves an existing target as it was.
#pragma once

#include <cstdio>
#include <string>

namespace tool {

class ReplacingFile {
  public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    // Removes the temporary file unless Commit succeeded.
    ~ReplacingFile();

    // Creates the temporary file beside `target`; false when the directory cannot take one.
    bool Create(const std::string& target);
    bool Write(const void* bytes, size_t count);
    // Closes the temporary file and puts it in the target's place.
    bool Commit();

  private:
    void Discard();

    std::string target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// True when both paths name one existing file, however each is spelled (another relative
// path, a link).
bool SameFile(const std::string& first, const std::string& second);

}  // namespace tool
