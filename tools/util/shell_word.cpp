#include "util/shell_word.h"

namespace tool {

std::string ShellWord(const std::string& word) {
    bool plain = !word.empty();
    for (char c : word) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string("_-./:\\+=,@%").find(c) != std::string::npos;
        plain = plain && safe;
    }
    if (plain) return word;
#if defined(_WIN32)
    // Windows file names hold no double quote, so quoting the whole word is enough.
    return "\"" + word + "\"";
#else
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

}  // namespace tool
