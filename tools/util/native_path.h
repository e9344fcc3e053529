// File names as the tool holds them, UTF-8, and as each system opens them: on Windows through the
// wide-character calls, so that any Unicode name opens, whatever the code page; elsewhere as they
// stand. The module takes its names through the system's code page, so what it is handed is
// turned into that, where the name can be.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tool {

#if defined(_WIN32)
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
#endif

// fopen of a UTF-8 name.
std::FILE* OpenFile(const std::string& path, const char* mode);
// remove of a UTF-8 name.
int RemoveFile(const std::string& path);

// The name the module is handed for `path`: on Windows in the system's code page; false when a
// character of it has no place there, so that the module cannot open it by any name.
bool ModuleName(const std::string& path, std::string& name);

// Where the file's own name starts in `path`, past its folder's separator ('/', on Windows '\\'
// too); 0 for a bare name.
size_t NameStart(const std::string& path);

// The name of a file the tool is to write, made one the module can be handed: on Windows each
// character that has no place in the system's code page made '_', elsewhere each backslash, which
// the module takes for a folder's separator there.
std::string NameableName(const std::string& name);

// A text the module wrote, whose names are in the system's code page, as UTF-8.
std::string ModuleText(const std::string& text);

// The process's arguments as UTF-8, whatever the console's code page: on Windows read again from
// the wide-character command line, elsewhere argv as it stands.
std::vector<std::string> CommandArguments(int argc, char** argv);

// Makes what the tool prints show right in a console: UTF-8 on Windows.
void PrepareConsole();

}  // namespace tool
