// A word quoted for the shell of this platform, where it needs quoting, so a command line the
// tool prints can be pasted as it stands, whatever the file's name.
#pragma once

#include <string>

namespace tool {

std::string ShellWord(const std::string& word);

}  // namespace tool
