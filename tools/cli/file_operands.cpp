/*
 * Replaces wildcard operands with the files they match on Windows, and hands the operands back
 * unchanged on other platforms.
 */
#include "cli/file_operands.h"

#if defined(_WIN32)
#include <windows.h>

#include <algorithm>
#endif

#include "util/native_path.h"

namespace tool {

#if defined(_WIN32)

namespace {

std::vector<std::string> Matches(const std::string& pattern) {
    size_t separator = pattern.find_last_of("\\/:");
    // The search yields bare file names, so the pattern's directory, separator included, is put
    // back in front: takes\*.wav finds a.wav and gives takes\a.wav.
    std::string directory = separator == std::string::npos ? "" : pattern.substr(0, separator + 1);
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.push_back(directory + Utf8(found.cFileName));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The search promises no order of its own, so the names are sorted.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& operands) {
    std::vector<std::string> expanded;
    for (const std::string& operand : operands) {
        size_t separator = operand.find_last_of("\\/:");
        size_t wildcard = operand.find_first_of("*?");
        // In a*\b.wav the wildcard is at 1 and the last separator at 2, so the operand is kept as
        // it stands.
        bool pattern = wildcard != std::string::npos &&
                       (separator == std::string::npos || wildcard > separator);
        std::vector<std::string> matches = pattern ? Matches(operand) : std::vector<std::string>{};
        if (matches.empty()) {
            expanded.push_back(operand);
        } else {
            expanded.insert(expanded.end(), matches.begin(), matches.end());
        }
    }
    return expanded;
}

#else

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& operands) {
    return operands;
}

#endif

}  // namespace tool
