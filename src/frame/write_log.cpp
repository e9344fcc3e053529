/*
 * Puts the module name before a message, cuts the line to 499 characters and sends it to the
 * script host.
 */
#include "frame/module_name.h"
#include "frame/vfromfile.h"

namespace sonaq {

constexpr size_t kLogLineSize = 500;

void VFromFile::WriteLog(int32_t severity, const char* text) {
    if (scriptHost == nullptr || severity < verboseLevel) return;
    char line[kLogLineSize];
    FormatText(line, sizeof line, "%s: %s", ModuleName(), text);
    scriptHost->WriteMessage(severity, line);
}

}  // namespace sonaq
