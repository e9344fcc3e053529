#include "formats/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tool {
namespace {

// Opens a file that did not exist before, so a temporary file never takes over another's.
std::FILE* CreateNew(const std::string& path) {
#if defined(_WIN32)
    int descriptor =
        _open(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    return descriptor < 0 ? nullptr : _fdopen(descriptor, "wb");
#else
    int descriptor = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    return descriptor < 0 ? nullptr : fdopen(descriptor, "wb");
#endif
}

bool Replace(const std::string& from, const std::string& to) {
#if defined(_WIN32)
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

ReplacingFile::~ReplacingFile() {
    Discard();
}

bool ReplacingFile::Create(const std::string& target) {
    Discard();
    target_ = target;
    for (int attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
        temporary_ = target + ".part" + std::to_string(attempt);
        file_ = CreateNew(temporary_);
    }
    if (file_ == nullptr) temporary_.clear();
    failed_ = file_ == nullptr;
    return !failed_;
}

bool ReplacingFile::Write(const void* bytes, size_t count) {
    if (file_ == nullptr || failed_) return false;
    failed_ = std::fwrite(bytes, 1, count, file_) != count;
    return !failed_;
}

bool ReplacingFile::Commit() {
    if (file_ == nullptr) return false;
    bool closed = std::fflush(file_) == 0 && std::fclose(file_) == 0;
    file_ = nullptr;
    if (failed_ || !closed || !Replace(temporary_, target_)) {
        failed_ = true;
        Discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void ReplacingFile::Discard() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    temporary_.clear();
}

bool SameFile(const std::string& first, const std::string& second) {
#if defined(_WIN32)
    auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        HANDLE handle =
            CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return false;
        bool known = GetFileInformationByHandle(handle, &info) != 0;
        CloseHandle(handle);
        return known;
    };
    BY_HANDLE_FILE_INFORMATION a;
    BY_HANDLE_FILE_INFORMATION b;
    return identity(first, a) && identity(second, b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
#else
    struct stat a;
    struct stat b;
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
#endif
}

}  // namespace tool
