#include "util/native_path.h"

#if defined(_WIN32)
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>
#endif

namespace tool {

size_t NameStart(const std::string& path) {
#if defined(_WIN32)
    const size_t separator = path.find_last_of("/\\");
#else
    const size_t separator = path.rfind('/');
#endif
    return separator == std::string::npos ? 0 : separator + 1;
}

#if defined(_WIN32)

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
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
    int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                     static_cast<int>(wide.size()), nullptr, 0, nullptr, &lost);
    name.assign(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        &name[0], length, nullptr, &lost);
    return lost == FALSE;
}

std::string NameableName(const std::string& name) {
    const std::wstring wide = Wide(name);
    std::wstring nameable;
    for (size_t i = 0; i < wide.size(); ++i) {
        // A character beyond the 16-bit plane is a pair of UTF-16 units, tried together.
        const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size();
        const int units = pair ? 2 : 1;
        BOOL lost = FALSE;
        char bytes[8];
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &wide[i], units, bytes, sizeof bytes,
                            nullptr, &lost);
        nameable += lost ? std::wstring(L"_") : wide.substr(i, static_cast<size_t>(units));
        i += static_cast<size_t>(units - 1);
    }
    return Utf8(nameable);
}

std::string ModuleText(const std::string& text) {
    if (text.empty()) return text;
    int length =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return Utf8(wide);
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

std::string NameableName(const std::string& name) {
    std::string nameable = name;
    for (char& c : nameable) c = c == '\\' ? '_' : c;
    return nameable;
}

std::string ModuleText(const std::string& text) {
    return text;
}

std::vector<std::string> CommandArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void PrepareConsole() {}

#endif

}  // namespace tool
