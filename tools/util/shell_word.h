// A word quoted for the shell of this platform, bash or cmd.exe, where it needs quoting, so that a
// command line the tool prints runs as it is pasted, whatever the file's name.
#pragma once

#include <string>

namespace tool {

std::string ShellWord(const std::string& word);

// Why no command line can carry `word` on this platform; empty when one can. cmd.exe has no way
// to write a control character or a double quote into a word (Windows names hold neither).
std::string UncarriedWord(const std::string& word);

}  // namespace tool
