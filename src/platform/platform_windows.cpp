// Windows: the module's own path from its load notification, the executable's from the system.
#include <windows.h>

#include "frame/module_name.h"
#include "frame/text_field.h"
#include "platform/platform.h"

namespace sonaq::platform {

bool ExecutablePath(char* destination, size_t capacity) {
    char path[kTextFieldSize];
    // A path that fills the buffer may have been cut, and older systems leave it unterminated.
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return false;
    return CopyText(destination, capacity, std::string_view(path, length));
}

std::FILE* OpenForReading(const char* path) {
    // The runtime refuses to open a directory here, so no further check is needed.
    return std::fopen(path, "rb");
}

size_t Read(void* destination, size_t count, std::FILE* file) {
    return std::fread(destination, 1, count, file);
}

bool AtEnd(std::FILE* file) {
    return std::feof(file) != 0;
}

}  // namespace sonaq::platform

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        char path[sonaq::kTextFieldSize];
        DWORD length = GetModuleFileNameA(instance, path, sizeof path);
        if (length > 0 && length < sizeof path) sonaq::CaptureModuleName(path);
    }
    return TRUE;
}
