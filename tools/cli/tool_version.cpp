/*
 * Answers the tool's version from a build-time macro and a module's from the bytes of its file. On
 * Windows the version resource is asked first, and the search for the marked string runs when that
 * gives nothing.
 */
#include "cli/tool_version.h"

#include <cstring>
#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <windows.h>

#include <vector>
#endif

#ifndef SONAQ_VERSION
#define SONAQ_VERSION "unknown"
#endif

namespace tool {
namespace {

// Finds "@(#)sonaq VERSION" in the file's bytes.
std::string WhatString(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string mark = "@(#)sonaq ";
    size_t at = bytes.find(mark);
    if (at == std::string::npos) return "";
    size_t end = bytes.find('\0', at);
    // With the 10-character mark at 100 and the NUL at 113, the version is the 113 - 100 - 10 = 3
    // characters between. Without a NUL the result is empty.
    return bytes.substr(at + mark.size(), end == std::string::npos ? 0 : end - at - mark.size());
}

}  // namespace

std::string ToolVersion() {
    return SONAQ_VERSION;
}

std::string BinaryVersion(const std::string& path) {
#if defined(_WIN32)
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size > 0) {
        std::vector<char> block(size);
        void* value = nullptr;
        UINT length = 0;
        if (GetFileVersionInfoA(path.c_str(), 0, size, block.data()) &&
            VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\ProductVersion", &value,
                           &length) &&
            length > 0) {
            // The value points into `block`, so it is copied out before that goes; strnlen keeps
            // the terminating NUL out of the string.
            return std::string(static_cast<const char*>(value),
                               strnlen(static_cast<const char*>(value), length));
        }
    }
#endif
    return WhatString(path);
}

}  // namespace tool
