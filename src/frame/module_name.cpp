#include "frame/module_name.h"

#include "base/path_split.h"
#include "base/text_field.h"
#include "platform/platform.h"

namespace sonaq {
namespace {

TextField moduleName = "";

// Runs when the module is attached to a process: on Windows from the runtime's handling of the
// attach notification, on Linux when the loader maps the module.
__attribute__((constructor)) void CaptureAtLoad() {
    TextField ownPath;
    if (platform::OwnModulePath(ownPath, sizeof ownPath)) CaptureModuleName(ownPath);
}

}  // namespace

const char* ModuleName() {
    return moduleName;
}

void CaptureModuleName(const char* ownPath) {
    moduleName[0] = '\0';
    if (ownPath == nullptr) return;
    size_t length = BoundedLength(ownPath, kTextFieldSize);
    if (length == kTextFieldSize) return;
    PathParts parts = SplitPath({ownPath, length});
    CopyText(moduleName, parts.fileName);
}

}  // namespace sonaq
