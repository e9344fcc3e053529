// A file the tests' own process may not read while the object lives, as a user meets one: on
// Linux its mode taken away, and the rights that let root read it anyway set aside for the
// thread; on Windows held open by another handle that shares nothing.
#pragma once

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

class UnreadableFile {
  public:
    explicit UnreadableFile(const std::string& path) : path_(path) {
#if defined(_WIN32)
        handle_ = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
#else
        chmod(path.c_str(), 0);
        if (Capabilities(false, saved_)) {
            __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
            const unsigned rights = 1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH;
            lowered[0].effective &= ~rights;
            lowered_ = Capabilities(true, lowered);
        }
#endif
    }
    ~UnreadableFile() {
#if defined(_WIN32)
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
        if (lowered_) Capabilities(true, saved_);
        chmod(path_.c_str(), 0644);
#endif
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

  private:
    std::string path_;
#if defined(_WIN32)
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    // The thread's capabilities read (`set` false) or made so; false when the call failed.
    static bool Capabilities(bool set, __user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
    }
    __user_cap_data_struct saved_[2] = {};
    bool lowered_ = false;
#endif
};
