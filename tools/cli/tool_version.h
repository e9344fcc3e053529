// What `sonaq-host --version` says: the tool's own version and that of the module it loads, each
// read from the file as Windows shows it in the file's properties, so a user can tell which
// module a bench would load.
#pragma once

#include <string>

namespace tool {

// The version built into this tool.
std::string ToolVersion();
// The version a binary carries: its version resource on Windows, else the what-string the
// module's build marks it with. Empty when it carries none or cannot be read.
std::string BinaryVersion(const std::string& path);

}  // namespace tool
