// Linux: the module's own path from the dynamic loader, the executable from /proc. The module
// works with Windows paths, so system paths are handed over with backslashes and turned back
// into slashes when a file is opened.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/text_field.h"
#include "platform/platform.h"

namespace sonaq::platform {

bool ExecutablePath(char* destination, size_t capacity) {
    char path[kTextFieldSize];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return false;
    std::replace(path, path + length, '/', '\\');
    return CopyText(destination, capacity, std::string_view(path, static_cast<size_t>(length)));
}

bool OwnModulePath(char* destination, size_t capacity) {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&OwnModulePath), &info) == 0) return false;
    return CopyText(destination, capacity, info.dli_fname);
}

}  // namespace sonaq::platform
