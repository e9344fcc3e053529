// The module's file input: buffered, read-only, without text conversion. The product uses the C
// runtime's (file_access_stdio.cpp); a test build links another implementation of these same
// functions that injects faults, so no call on the data path goes through a pointer.
#pragma once

#include <cstddef>

namespace sonaq::platform {

// An open input file; what it is belongs to the implementation.
struct File;

// Null when the file cannot be opened. Directories are refused on every platform, as Windows
// does.
File* OpenForReading(const char* path);
// Makes `buffer` the file's input buffer; before the first read only.
void SetBuffer(File* file, char* buffer, size_t size);
// Reads up to `count` bytes; fewer at the end of the file or on an error.
size_t Read(void* destination, size_t count, File* file);
// The end-of-file indicator: set by a read that ran into the end.
bool AtEnd(File* file);
// The error indicator: set by a read that failed.
bool Failed(File* file);
// Clears both indicators.
void ClearIndicators(File* file);
// Moves to `offset` bytes from the start; clears the end-of-file indicator. False on failure.
bool SeekFromStart(File* file, long offset);
// Skips `count` bytes forward. False on failure.
bool Skip(File* file, long count);
// The position from the start, -1 when unknown.
long Tell(File* file);
void Close(File* file);

}  // namespace sonaq::platform
