// The module's own file name, without directory and extension, that begins every message line.
#pragma once

namespace sonaq {

// Empty until the load notification recorded it.
const char* ModuleName();

// Records the file-name part of the module's own path; a path that cannot be taken leaves the
// name empty.
void CaptureModuleName(const char* ownPath);

}  // namespace sonaq
