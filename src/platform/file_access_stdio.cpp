// File input through the C runtime. On Linux the module's Windows paths are opened with slashes,
// and reads skip the runtime's stream locking: the module is only ever entered by one thread.
#include <cstdio>
#include <cstring>

#include "base/text_field.h"
#include "platform/file_access.h"

#if !defined(_WIN32)
#include <sys/stat.h>

#include <algorithm>
#endif

namespace sonaq::platform {
namespace {

std::FILE* Stdio(File* file) {
    return reinterpret_cast<std::FILE*>(file);
}

}  // namespace

File* OpenForReading(const char* path) {
#if defined(_WIN32)
    // The runtime refuses to open a directory here, so no further check is needed.
    return reinterpret_cast<File*>(std::fopen(path, "rb"));
#else
    TextField nativePath;
    if (!CopyText(nativePath, path)) return nullptr;
    std::replace(nativePath, nativePath + std::strlen(nativePath), '\\', '/');
    std::FILE* file = std::fopen(nativePath, "rb");
    if (file == nullptr) return nullptr;
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return reinterpret_cast<File*>(file);
#endif
}

void SetBuffer(File* file, char* buffer, size_t size) {
    std::setvbuf(Stdio(file), buffer, _IOFBF, size);
}

size_t Read(void* destination, size_t count, File* file) {
#if defined(_WIN32)
    return std::fread(destination, 1, count, Stdio(file));
#else
    return fread_unlocked(destination, 1, count, Stdio(file));
#endif
}

bool AtEnd(File* file) {
#if defined(_WIN32)
    return std::feof(Stdio(file)) != 0;
#else
    return feof_unlocked(Stdio(file)) != 0;
#endif
}

bool Failed(File* file) {
    return std::ferror(Stdio(file)) != 0;
}

void ClearIndicators(File* file) {
    std::clearerr(Stdio(file));
}

bool SeekFromStart(File* file, long offset) {
    return std::fseek(Stdio(file), offset, SEEK_SET) == 0;
}

bool Skip(File* file, long count) {
    return std::fseek(Stdio(file), count, SEEK_CUR) == 0;
}

long Tell(File* file) {
    return std::ftell(Stdio(file));
}

void Close(File* file) {
    std::fclose(Stdio(file));
}

}  // namespace sonaq::platform
