/*
 * Converts names between UTF-8 and the form each platform's calls take, with one set of functions
 * per platform chosen at compile time. On Windows a file name goes through Wide before it reaches
 * the C runtime or the code-page conversion, and the command line comes back through Utf8.
 * Elsewhere the bytes pass through as they are, so neither conversion is needed there.
 */
#include "util/native_path.h"

#if defined(_WIN32)
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>
#endif

namespace tool {

#if defined(_WIN32)

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    // Called without a buffer, the converter returns the length in wide characters; the later call
    // fills a string of that size. The byte count is explicit, so no terminating null is counted,
    // and an empty name returns early because a length of zero is an error to this call.
    int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0) {
        // Not UTF-8: bytes of the code page, as an older script may hold them.
        length =
            MultiByteToWideChar(CP_ACP, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        std::wstring wide(static_cast<size_t>(length), L'\0');
        MultiByteToWideChar(CP_ACP, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0],
                            length);
        return wide;
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    // The length is in bytes, not characters: one wide "é" measures 2. The last two arguments have
    // to be null for CP_UTF8, or the call fails.
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                     nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], length,
                        nullptr, nullptr);
    return utf8;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

int RemoveFile(const std::string& path) {
    return _wremove(Wide(path).c_str());
}

bool ModuleName(const std::string& path, std::string& name) {
    const std::wstring wide = Wide(path);
    if (wide.empty()) {
        name.clear();
        return true;
    }
    BOOL lost = FALSE;
    // Without WC_NO_BEST_FIT_CHARS a character missing from the code page could turn into a
    // lookalike with `lost` still false, and the result would name another file.
    int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                     static_cast<int>(wide.size()), nullptr, 0, nullptr, &lost);
    name.assign(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        &name[0], length, nullptr, &lost);
    // On false, `name` still holds the text with default characters put in, so callers must test
    // the result before using it.
    return lost == FALSE;
}

std::vector<std::string> CommandArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (wide == nullptr) {
        arguments.assign(argv, argv + argc);
        return arguments;
    }
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
    // The array and its strings are one block, freed once, after the loop has copied them.
    LocalFree(wide);
    return arguments;
}

void PrepareConsole() {
    SetConsoleOutputCP(CP_UTF8);
}

#else

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

int RemoveFile(const std::string& path) {
    return std::remove(path.c_str());
}

bool ModuleName(const std::string& path, std::string& name) {
    name = path;
    return true;
}

std::vector<std::string> CommandArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void PrepareConsole() {}

#endif

}  // namespace tool
