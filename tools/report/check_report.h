// What `check` tells about each file: the module's answer and the tool's own report, rendered as
// text for people or as one JSON document for test pipelines.
#pragma once

#include <string>
#include <vector>

#include "module/module_session.h"
#include "report/file_report.h"

namespace tool {

struct CheckedFile {
    FileReport file;
    ModuleAnswer module;
};

// `strict`: warnings fail the files, as check --strict has it.
std::string ReportText(const FileReport& report, const ModuleAnswer& module, bool strict = false);
// One JSON array with an object per file, as text.
std::string ReportJson(const std::vector<CheckedFile>& checked, bool strict = false);

}  // namespace tool
