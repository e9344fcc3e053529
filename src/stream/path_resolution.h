// Turning script-given names into the paths to open, and default paths into directories.
#pragma once

#include <cstddef>

#include "base/text_field.h"

namespace sonaq {

// Resolves `name` against `defaultDir`, with ".." standing for the directory of the executable
// at `executablePath` (null when it could not be obtained). Answers false, leaving `path` empty,
// when the result does not fit.
bool ResolvePathWith(const char* name, const char* defaultDir, const char* executablePath,
                     TextField& path);

// The same, asking the system for the executable's path.
bool ResolvePath(const char* name, const char* defaultDir, TextField& path);

// Makes the directory that plain names are opened in from a given path. Answers false, leaving
// `defaultDir` unchanged, when the path or the result does not fit.
bool NormalizeDirectory(const char* givenPath, TextField& defaultDir);

}  // namespace sonaq
