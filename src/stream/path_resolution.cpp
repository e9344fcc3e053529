#include "stream/path_resolution.h"

#include <string_view>

#include "base/path_split.h"
#include "platform/platform.h"

namespace sonaq {
namespace {

// ".." stands for the executable's own directory: everything of the name's directory up to and
// including its first ".." is replaced by it, and so is the name's drive.
bool ResolveFromExecutable(std::string_view name, const PathParts& parts,
                           const char* executablePath, TextField& path) {
    if (executablePath == nullptr) return CopyText(path, name);
    std::string_view base(executablePath);
    size_t lastBackslash = base.rfind('\\');
    if (lastBackslash != std::string_view::npos) base = base.substr(0, lastBackslash);
    std::string_view rest = parts.directory.substr(parts.directory.find("..") + 2);
    return TextBuilder(path, sizeof path)
        .Append(base)
        .Append(rest)
        .Append(parts.fileName)
        .Append(parts.extension)
        .Finish();
}

}  // namespace

bool ResolvePathWith(const char* givenName, const char* defaultDir, const char* executablePath,
                     TextField& path) {
    size_t length = BoundedLength(givenName, kTextFieldSize);
    if (length == kTextFieldSize) {
        path[0] = '\0';
        return false;
    }
    std::string_view name(givenName ? givenName : "", length);
    PathParts parts = SplitPath(name);
    // A ".." only in the file name or extension (a..b.wav) names no directory to replace; such a
    // name is taken like any other.
    if (parts.directory.find("..") != std::string_view::npos) {
        return ResolveFromExecutable(name, parts, executablePath, path);
    }
    if (name.find(":\\") != std::string_view::npos) return CopyText(path, name);
    return TextBuilder(path, sizeof path)
        .Append(defaultDir ? defaultDir : "")
        .Append(name)
        .Finish();
}

bool ResolvePath(const char* name, const char* defaultDir, TextField& path) {
    TextField executablePath;
    bool known = platform::ExecutablePath(executablePath, sizeof executablePath);
    return ResolvePathWith(name, defaultDir, known ? executablePath : nullptr, path);
}

bool NormalizeDirectory(const char* givenPath, TextField& defaultDir) {
    TextField copy;
    if (!CopyText(copy, givenPath)) return false;
    PathParts parts = SplitPath(copy);
    TextField directory;
    TextBuilder builder(directory, sizeof directory);
    builder.Append(parts.drive).Append(parts.directory);
    // A dotted last component counts as a file name and is dropped; an undotted one is a
    // directory of its own.
    if (parts.extension.empty() && !parts.fileName.empty()) {
        builder.Append(parts.fileName).Append("\\");
    }
    if (!builder.Finish()) return false;
    CopyText(defaultDir, directory);
    return true;
}

}  // namespace sonaq
