// The module's file input served from memory, for the session fuzzer: the files a session plays
// are read once from disk and kept, so an execution costs no system call per open or read. The
// same functions as the product's file_access_stdio.cpp, with its behaviour: buffered reads, an
// end-of-file indicator set by a read that runs into the end, seeks that clear it.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/text_field.h"
#include "memory_files.h"
#include "platform/file_access.h"

struct sonaq::platform::File {
    const std::vector<uint8_t>* bytes = nullptr;
    size_t position = 0;
    bool atEnd = false;
};

namespace {

struct ServedFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

// Looked up by hash of the module's own text, without making a string of it: the names stay in
// `Served()`, which never moves them.
std::deque<ServedFile>& Served() {
    static std::deque<ServedFile> served;
    return served;
}
std::unordered_map<std::string_view, const std::vector<uint8_t>*>& ByPath() {
    static std::unordered_map<std::string_view, const std::vector<uint8_t>*> byPath;
    return byPath;
}

// The module keeps at most one file open, and one more while it checks a header: a few slots
// spare an allocation per open.
sonaq::platform::File slots[4];
bool used[4];

}  // namespace

void ServeFromMemory(const std::string& path, std::vector<uint8_t> bytes) {
    Served().push_back({path, std::move(bytes)});
    const ServedFile& file = Served().back();
    ByPath()[file.path] = &file.bytes;
}

namespace sonaq::platform {

File* OpenForReading(const char* path) {
    // The module's path with its separators as the files were served: in one pass.
    TextField nativePath;
    size_t length = 0;
    for (; path[length] != '\0'; ++length) {
        if (length + 1 == sizeof nativePath) return nullptr;
        nativePath[length] = path[length] == '\\' ? '/' : path[length];
    }
    auto found = ByPath().find(std::string_view(nativePath, length));
    if (found == ByPath().end()) return nullptr;
    for (size_t i = 0; i < 4; ++i) {
        if (used[i]) continue;
        used[i] = true;
        slots[i] = File{found->second, 0, false};
        return &slots[i];
    }
    return nullptr;
}

void SetBuffer(File*, char*, size_t) {}

size_t Read(void* destination, size_t count, File* file) {
    size_t left = file->bytes->size() - file->position;
    size_t taken = std::min(count, left);
    if (taken > 0) std::memcpy(destination, file->bytes->data() + file->position, taken);
    file->position += taken;
    if (taken < count) file->atEnd = true;
    return taken;
}

bool AtEnd(File* file) {
    return file->atEnd;
}

bool Failed(File*) {
    return false;
}

void ClearIndicators(File* file) {
    file->atEnd = false;
}

bool SeekFromStart(File* file, long offset) {
    if (offset < 0) return false;
    file->position = static_cast<size_t>(offset);
    file->atEnd = false;
    return true;
}

bool Skip(File* file, long count) {
    if (count < 0 && static_cast<size_t>(-count) > file->position) return false;
    file->position += static_cast<size_t>(count);
    file->atEnd = false;
    return true;
}

long Tell(File* file) {
    return static_cast<long>(file->position);
}

void Close(File* file) {
    used[file - slots] = false;
}

}  // namespace sonaq::platform
