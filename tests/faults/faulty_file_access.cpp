// The module's file input for tests of faults from below: the C runtime's, with reads, seeks and
// opens that fail or come up short on request. Linked into a test build of the module in place
// of the product's file_access_stdio.cpp.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/boundary.h"
#include "base/text_field.h"
#include "file_faults.h"
#include "platform/file_access.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

// An injected failure never reaches stdio, so `failed` acts as its error indicator. Failed reports
// either one and ClearIndicators resets both.
struct sonaq::platform::File {
    std::FILE* stdio;
    bool failed;
};

namespace {

FileFaults faults{};
// Counts the calls of Read across all files, not per file.
int32_t reads = 0;

// With failReadFrom 3 and failReadCount 2, reads 3 and 4 fail and read 5 works again.
bool ReadFails() {
    if (faults.failReadFrom == 0 || reads < faults.failReadFrom) return false;
    return faults.failReadCount == 0 || reads < faults.failReadFrom + faults.failReadCount;
}

}  // namespace

// A null pointer removes all faults. The count restarts either way, so failReadFrom is relative to
// this call.
extern "C" SONAQ_EXPORT void SONAQ_CALL SonaqSetFileFaults(const FileFaults* given) {
    faults = given != nullptr ? *given : FileFaults{};
    reads = 0;
}

namespace sonaq::platform {

File* OpenForReading(const char* path) {
    if (faults.failOpens != 0) return nullptr;
    TextField nativePath;
    if (!CopyText(nativePath, path)) return nullptr;
#if !defined(_WIN32)
    // The module joins paths with backslashes, which are not separators on these systems.
    std::replace(nativePath, nativePath + std::strlen(nativePath), '\\', '/');
#endif
    std::FILE* stdio = std::fopen(nativePath, "rb");
    if (stdio == nullptr) return nullptr;
#if !defined(_WIN32)
    // Here fopen can succeed on a directory, so directories are refused explicitly.
    struct stat status;
    if (fstat(fileno(stdio), &status) != 0 || S_ISDIR(status.st_mode)) {
        std::fclose(stdio);
        return nullptr;
    }
#endif
    File* file = new (std::nothrow) File{stdio, false};
    if (file == nullptr) std::fclose(stdio);
    return file;
}

void SetBuffer(File* file, char* buffer, size_t size) {
    std::setvbuf(file->stdio, buffer, _IOFBF, size);
}

size_t Read(void* destination, size_t count, File* file) {
    // Counted before the test, so the first call is read 1; injected failures count too.
    ++reads;
    if (ReadFails()) {
        file->failed = true;
        return 0;
    }
    // The cap also applies to header reads: below 12 bytes, even the RIFF header of a valid WAV
    // file comes up incomplete.
    if (faults.shortReadBytes > 0) count = std::min(count, size_t(faults.shortReadBytes));
    return std::fread(destination, 1, count, file->stdio);
}

bool AtEnd(File* file) {
    return std::feof(file->stdio) != 0;
}

bool Failed(File* file) {
    return file->failed || std::ferror(file->stdio) != 0;
}

void ClearIndicators(File* file) {
    file->failed = false;
    std::clearerr(file->stdio);
}

bool SeekFromStart(File* file, long offset) {
    // An injected failure skips fseek altogether, so the position and the end-of-file indicator
    // stay as they were.
    return faults.failSeeks == 0 && std::fseek(file->stdio, offset, SEEK_SET) == 0;
}

bool Skip(File* file, long count) {
    return faults.failSeeks == 0 && std::fseek(file->stdio, count, SEEK_CUR) == 0;
}

long Tell(File* file) {
    return std::ftell(file->stdio);
}

void Close(File* file) {
    std::fclose(file->stdio);
    delete file;
}

}  // namespace sonaq::platform
