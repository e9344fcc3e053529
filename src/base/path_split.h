// Takes a Windows-style path apart into drive, directory, file name and extension.
#pragma once

#include <string_view>

namespace sonaq {

// Views into the split text; they live as long as it does.
struct PathParts {
    std::string_view drive;      // "C:" when the second character is a colon, else empty
    std::string_view directory;  // up to and including the last backslash or slash
    std::string_view fileName;   // between directory and extension
    std::string_view extension;  // from the last dot after the directory, dot included
};

PathParts SplitPath(std::string_view path);

}  // namespace sonaq
