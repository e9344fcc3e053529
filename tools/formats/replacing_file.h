// Writes a file so that it appears whole or not at all: the bytes go to a new temporary file
// beside the target, which replaces the target only once everything was written and closed. A
// failure, a full disk or a crash leaves an existing target as it was; Ctrl-C, SIGTERM and SIGHUP
// remove the temporary file before the tool goes. On Windows the file is marked to go with the
// process's last handle, so that no way of ending the tool leaves it behind.
#pragma once

#include <cstdint>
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

    // Creates the temporary file beside `target`, under a short name of its own so that it fits
    // wherever the target's fits; false, with the system's reason in Error(), when it cannot or
    // when `target` is a directory.
    bool Create(const std::string& target);
    bool Write(const void* bytes, size_t count);
    // Writes over bytes already written, at `position`, and goes on at the end.
    bool WriteAt(uint64_t position, const void* bytes, size_t count);
    // Closes the temporary file and puts it in the target's place.
    bool Commit();
    // Why the last step failed, as the system says it; empty when none did.
    const std::string& Error() const { return error_; }
    // The temporary file's name while it is being written.
    const std::string& Temporary() const { return temporary_; }

  private:
    void Discard();
    void Failed();
    bool Put(const void* bytes, size_t count);

    std::string target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    int slot_ = -1;  // in the list a signal's clean-up removes
    std::string error_;
};

// Whether a file can be written in `target`'s place, asked before the work that makes it: its
// temporary file is made and removed again. Else false, with the system's reason.
bool CanReplace(const std::string& target, std::string& why);

// True when both paths name one existing file, however each is spelled (another relative
// path, a link).
bool SameFile(const std::string& first, const std::string& second);

}  // namespace tool
