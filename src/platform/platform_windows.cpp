// Windows: the module's own path and the executable's, both from the system.
#include <windows.h>

#include "base/text_field.h"
#include "platform/platform.h"

namespace sonaq::platform {

namespace {

bool ModuleFilePath(HMODULE module, char* destination, size_t capacity) {
    char path[kTextFieldSize];
    // A path that fills the buffer may have been cut, and older systems leave it unterminated.
    DWORD length = GetModuleFileNameA(module, path, sizeof path);
    if (length == 0 || length >= sizeof path) return false;
    return CopyText(destination, capacity, std::string_view(path, length));
}

}  // namespace

bool ExecutablePath(char* destination, size_t capacity) {
    return ModuleFilePath(nullptr, destination, capacity);
}

bool OwnModulePath(char* destination, size_t capacity) {
    // The module is the one that holds this very function.
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&OwnModulePath), &self)) {
        return false;
    }
    return ModuleFilePath(self, destination, capacity);
}

}  // namespace sonaq::platform
