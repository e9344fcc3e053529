// What the operating system gives the module. One implementation file per platform.
#pragma once

#include <cstddef>
#include <cstdio>

namespace sonaq::platform {

// Full path of the running process's executable, in Windows form (backslash separators).
// False when it cannot be obtained or does not fit `capacity`.
bool ExecutablePath(char* destination, size_t capacity);

// Full path of the module's own file, in the system's form. False when it cannot be obtained or
// does not fit `capacity`.
bool OwnModulePath(char* destination, size_t capacity);

// Opens a file for reading without text conversion; null when it cannot be opened. Directories
// are refused on every platform, as Windows does.
std::FILE* OpenForReading(const char* path);

// Buffered reads and the end-of-file indicator of standard input, without the per-call stream
// locking where the runtime offers that: the module is only ever entered by one thread.
size_t Read(void* destination, size_t count, std::FILE* file);
bool AtEnd(std::FILE* file);

}  // namespace sonaq::platform
