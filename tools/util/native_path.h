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
// character of it has no place there, so that the module cannot open it by any name. A name the
// module would read otherwise than the user means it (ModuleReadsAsMeant) is handed over as the
// full path it stands for.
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

// Whether the module opens `path` where a user means it, from the working folder. The module reads
// a ".." in a name's folder as the folder of the program that loaded it; and on Windows it puts its
// default directory before a name from the root that has no drive ("\a.wav") or a drive with no
// backslash after it ("C:/a.wav").
bool ModuleReadsAsMeant(const std::string& path);

// The path `path` stands for from the working folder, without its "." and ".." parts: on Windows
// as the system makes it, elsewhere with its folder as the system finds it (links followed).
// Empty when it cannot be made.
std::string FullPath(const std::string& path);

// The process's arguments as UTF-8, whatever the console's code page: on Windows read again from
// the wide-character command line, elsewhere argv as it stands.
std::vector<std::string> CommandArguments(int argc, char** argv);

// Makes what the tool prints show right in a console: UTF-8 on Windows.
void PrepareConsole();

}  // namespace tool
