/*
 * Carries paths, names and text between UTF-8 and what the platform's calls take. The functions
 * are built in two sets: on Windows they go through UTF-16 and the ANSI code page, elsewhere the
 * bytes mostly pass as they are. ModuleName hands its path to MeantPath, which keeps it where
 * ModuleReadsAsMeant accepts it and otherwise puts FullPath's answer in its place.
 */
#include "util/native_path.h"

#if defined(_WIN32)
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>
#else
#include <cstdlib>
#endif

namespace tool {
namespace {

// What the module is to be handed for `path`: the path itself where it reads it as meant, else
// the full path it stands for.
std::string MeantPath(const std::string& path) {
    if (ModuleReadsAsMeant(path)) return path;
    std::string full = FullPath(path);
    // A path that cannot be resolved goes on as it was given, not as an empty name.
    return full.empty() ? path : full;
}

}  // namespace

size_t NameStart(const std::string& path) {
#if defined(_WIN32)
    const size_t separator = path.find_last_of("/\\");
#else
    const size_t separator = path.rfind('/');
#endif
    // The index just past the last separator: 2 for "a/b.wav", and the path's size where it ends
    // in a separator, which makes the name empty.
    return separator == std::string::npos ? 0 : separator + 1;
}

#if defined(_WIN32)

std::wstring Wide(const std::string& utf8) {
    // The conversion call fails on a length of 0, so empty text is answered here.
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
    // The length was asked for with an explicit byte count, so it includes no terminator and the
    // string holds the text alone.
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
    // The narrow fopen would read the path in the code page; the wide one also reaches names that
    // the code page cannot hold.
    return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

int RemoveFile(const std::string& path) {
    return _wremove(Wide(path).c_str());
}

bool ModuleName(const std::string& path, std::string& name) {
    const std::wstring wide = Wide(MeantPath(path));
    if (wide.empty()) {
        name.clear();
        return true;
    }
    BOOL lost = FALSE;
    // Without WC_NO_BEST_FIT_CHARS a character the code page lacks could turn into a similar one
    // with `lost` still FALSE, and the name would then mean another file. When this answers false,
    // `name` is filled all the same, with the default character where one was lost.
    int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                     static_cast<int>(wide.size()), nullptr, 0, nullptr, &lost);
    name.assign(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        &name[0], length, nullptr, &lost);
    return lost == FALSE;
}

// Tries each character by itself under the same flag as ModuleName and puts one underscore for
// each that the code page lacks, so a surrogate pair becomes one underscore and not two.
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
        // Steps over the pair's second unit, which was converted with the first.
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
    // Parsed again from the UTF-16 command line, because argv holds code page bytes in which
    // characters may already be lost; argv serves only if the parsing fails.
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (wide == nullptr) {
        arguments.assign(argv, argv + argc);
        return arguments;
    }
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
    // The array and its strings are one block, released by this single call.
    LocalFree(wide);
    return arguments;
}

void PrepareConsole() {
    SetConsoleOutputCP(CP_UTF8);
}

std::string FullPath(const std::string& path) {
    const std::wstring wide = Wide(path);
    // With no buffer the call answers the size including the terminator, with one the length
    // without it: 9, then 8 for "C:\a.wav". A second answer that is not below the first therefore
    // means the path did not fit, as can happen if the current folder changes in between.
    DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (wide.empty() || length == 0) return std::string();
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(wide.c_str(), length, &full[0], nullptr);
    if (length == 0 || length >= full.size()) return std::string();
    full.resize(length);
    return Utf8(full);
}

#else

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

int RemoveFile(const std::string& path) {
    return std::remove(path.c_str());
}

bool ModuleName(const std::string& path, std::string& name) {
    name = MeantPath(path);
    return true;
}

std::string NameableName(const std::string& name) {
    std::string nameable = name;
    // A backslash may stand in a file name here, yet ModuleReadsAsMeant counts it as a separator
    // on every platform.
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

// Resolves the folder and puts the name back as it was, so the file need not exist yet and a link
// in the last place is not followed. From /home/u, "../a/x.wav" becomes "/home/a/x.wav" if /home/a
// is a plain folder.
std::string FullPath(const std::string& path) {
    if (path.empty()) return std::string();
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A folder's own name ("..", ".") is looked up whole.
    const bool whole = name.empty() || name == "." || name == "..";
    // Given no buffer, realpath allocates the result, which is freed below once copied.
    char* real = realpath(whole ? path.c_str() : folder.c_str(), nullptr);
    if (real == nullptr) return std::string();
    std::string full(real);
    std::free(real);
    if (whole) return full;
    // The root folder already ends in a slash, and a second one would give "//x.wav".
    return full + (full.back() == '/' ? "" : "/") + name;
}

#endif

bool ModuleReadsAsMeant(const std::string& path) {
    const bool drive = path.size() >= 2 && path[1] == ':';
    const size_t start = drive ? 2 : 0;
    const size_t separator = path.find_last_of("\\/");
    // Only the part up to the last separator is searched: "a/../b.wav" is refused, "a..b.wav" is
    // not, but a folder named "a..b" is. The test against `start` keeps the length from wrapping
    // below zero where the only separator comes before it, as in "/:x".
    if (separator != std::string::npos && separator >= start &&
        path.substr(start, separator + 1 - start).find("..") != std::string::npos) {
        return false;
    }
#if defined(_WIN32)
    const bool rooted = !path.empty() && (path[0] == '\\' || path[0] == '/');
    const bool share = path.size() >= 2 && rooted && (path[1] == '\\' || path[1] == '/');
    // "C:\a.wav" passes; "C:a.wav", which depends on the drive's current folder, and "C:/a.wav" do
    // not.
    if (drive && path.compare(1, 2, ":\\") != 0) return false;
    // A single leading separator leaves the drive open, so "\a.wav" needs its full path, while a
    // share's two separators pass.
    if (rooted && !share) return false;
#endif
    return true;
}

}  // namespace tool
