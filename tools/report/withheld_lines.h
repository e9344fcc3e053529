// The command lines a report must leave out, as they would not run as printed or would not make a
// file the module plays: each is taken out of the report, and the report says why instead.
#pragma once

#include <string>

#include "report/file_report.h"

namespace tool {

// Why no line at all can be given for `file` on this system, or empty: a name no command line of
// its shell carries, or a folder whose name the module cannot be handed.
std::string UnadvisableName(const std::string& file);

// Takes the fix, sox and decode lines that cannot be given out of `report`, into its `withheld`.
void WithholdLines(FileReport& report);

}  // namespace tool
