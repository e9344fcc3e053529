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
    // The executable does not change while the process runs; asking the kernel once spares a
    // system call per file opened. The module is entered by one thread at a time.
    static char path[kTextFieldSize];
    static ssize_t length = -1;
    if (length < 0) {
        length = readlink("/proc/self/exe", path, sizeof path);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof path) length = 0;
        std::replace(path, path + length, '/', '\\');
    }
    if (length == 0) return false;
    return CopyText(destination, capacity, std::string_view(path, static_cast<size_t>(length)));
}

bool OwnModulePath(char* destination, size_t capacity) {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&OwnModulePath), &info) == 0) return false;
    return CopyText(destination, capacity, info.dli_fname);
}

}  // namespace sonaq::platform
