// What the operating system gives the module. One implementation file per platform; file input
// is in file_access.h.
#pragma once

#include <cstddef>

namespace sonaq::platform {

// Full path of the running process's executable, in Windows form (backslash separators).
// False when it cannot be obtained or does not fit `capacity`.
bool ExecutablePath(char* destination, size_t capacity);

// Full path of the module's own file, in the system's form. False when it cannot be obtained or
// does not fit `capacity`.
bool OwnModulePath(char* destination, size_t capacity);

}  // namespace sonaq::platform
