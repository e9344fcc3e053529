#include "formats/input_file.h"

#include <sys/stat.h>
#if defined(_WIN32)
#include <direct.h>
#endif

#include <cerrno>
#include <cstring>

#include "util/native_path.h"

namespace tool {
namespace {

int SeekTo(std::FILE* file, uint64_t position, int origin) {
#if defined(_WIN32)
    return _fseeki64(file, static_cast<int64_t>(position), origin);
#else
    // _FILE_OFFSET_BITS=64 makes off_t 64 bits wide on the 32-bit build.
    return fseeko(file, static_cast<off_t>(position), origin);
#endif
}

uint64_t Position(std::FILE* file) {
#if defined(_WIN32)
    int64_t position = _ftelli64(file);
#else
    int64_t position = ftello(file);
#endif
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

}  // namespace

InputFile::~InputFile() {
    if (file_ != nullptr) std::fclose(file_);
}

bool InputFile::Open(const std::string& path) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    error_.clear();
    // Asked before the open, which would wait for a FIFO's writer.
    if (!IsRegularFile(path, error_)) return false;
    file_ = OpenFile(path, "rb");
    if (file_ == nullptr) {
        error_ = std::strerror(errno);
        return false;
    }
    if (SeekTo(file_, 0, SEEK_END) != 0) {
        error_ = std::strerror(errno);
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    size_ = Position(file_);
    return SeekTo(file_, 0, SEEK_SET) == 0;
}

bool InputFile::Seek(uint64_t position) {
    return file_ != nullptr && SeekTo(file_, position, SEEK_SET) == 0;
}

size_t InputFile::Read(void* destination, size_t count) {
    if (file_ == nullptr) return 0;
    return std::fread(destination, 1, count, file_);
}

namespace {

// The mode of what `path` names; false, with errno set, when nothing is there.
bool ModeOf(const std::string& path, unsigned& mode) {
#if defined(_WIN32)
    // The 64-bit form, as the plain one fails for a file past 2 GiB; a folder named with a
    // trailing separator is found only without it.
    std::string bare = path;
    while (bare.size() > 1 && (bare.back() == '\\' || bare.back() == '/') &&
           bare[bare.size() - 2] != ':') {
        bare.pop_back();
    }
    struct _stat64 status;
    if (_wstat64(Wide(bare).c_str(), &status) != 0) return false;
#else
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return false;
#endif
    mode = status.st_mode;
    return true;
}

}  // namespace

bool IsRegularFile(const std::string& path, std::string& why) {
    unsigned mode = 0;
    if (!ModeOf(path, mode)) {
        why = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(mode)) {
        why = std::strerror(EISDIR);
        return false;
    }
    if (!S_ISREG(mode)) {
        why = "not a regular file (a pipe or a device)";
        return false;
    }
    return true;
}

bool IsReadableFile(const std::string& path, std::string& why) {
    InputFile file;
    if (file.Open(path)) return true;
    why = file.Error();
    return false;
}

bool MakeDirectory(const std::string& path) {
#if defined(_WIN32)
    return _wmkdir(Wide(path).c_str()) == 0;
#else
    return mkdir(path.c_str(), 0777) == 0;
#endif
}

bool IsDirectory(const std::string& path) {
    unsigned mode = 0;
    return ModeOf(path, mode) && S_ISDIR(mode);
}

}  // namespace tool
