#include "frame/module_name.h"

#include "frame/path_split.h"
#include "frame/text_field.h"

namespace sonaq {
namespace {

TextField moduleName = "";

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
