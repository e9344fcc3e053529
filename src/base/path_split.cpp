/*
 * Cuts a path into four parts that give it back when joined: C:\a.b\c.d.raw becomes C:, \a.b\, c.d
 * and .raw.
 */
#include "base/path_split.h"

namespace sonaq {

PathParts SplitPath(std::string_view path) {
    PathParts parts;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        path.remove_prefix(2);
    }
    size_t lastSeparator = path.find_last_of("\\/");
    if (lastSeparator != std::string_view::npos) {
        parts.directory = path.substr(0, lastSeparator + 1);
        path.remove_prefix(lastSeparator + 1);
    }
    // The directory is already cut off, so a dot in a folder name cannot start the extension.
    size_t lastDot = path.rfind('.');
    if (lastDot != std::string_view::npos) {
        parts.extension = path.substr(lastDot);
        path = path.substr(0, lastDot);
    }
    parts.fileName = path;
    return parts;
}

}  // namespace sonaq
