#include "util/shell_word.h"

#include "util/utf8.h"

namespace tool {
namespace {

bool Plain(char c) {
#if defined(_WIN32)
    // '%' is left out: cmd.exe expands %NAME% even between quotes.
    const char* safe = "_-./:\\+=,@";
#else
    const char* safe = "_-./:+=,@%";
#endif
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string(safe).find(c) != std::string::npos;
}

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

#if defined(_WIN32)

// Quoted for cmd.exe and for the C runtime that splits the program's command line. Each '%' stands
// outside the quotes and a quote opens right after it, so that whatever cmd.exe takes for the name
// of a variable between two of them begins with a quote, and no variable is named so: the text
// stays as it is. Backslashes before a quote are doubled, as the runtime halves them there.
std::string CmdWord(const std::string& word) {
    std::string quoted;
    bool open = false;
    size_t backslashes = 0;
    auto toggle = [&] {
        quoted.append(backslashes, '\\');
        quoted += '"';
        open = !open;
        backslashes = 0;
    };
    for (size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (c == '%') {
            if (open) toggle();
            quoted += '%';
            // Two quotes keep two percent signs apart: "%%" names no variable either.
            if (i + 1 < word.size() && word[i + 1] == '%') quoted += "\"\"";
            continue;
        }
        if (!open) toggle();
        quoted += c;
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    if (open) toggle();
    return quoted;
}

#else

// Bash's $'...' where a byte is a control character or no part of UTF-8: each such byte as \xHH,
// so that the line holds none (the tool shows a control character escaped) and still names the
// file. Else plain single quotes.
std::string BashWord(const std::string& word) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(word.data());
    bool escaped = false;
    for (size_t i = 0; i < word.size();) {
        const size_t length = Utf8SequenceLength(bytes + i, word.size() - i);
        escaped = escaped || length == 0 || IsControl(bytes[i]);
        i += length == 0 ? 1 : length;
    }
    if (!escaped) {
        std::string quoted = "'";
        for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }
    std::string quoted = "$'";
    for (size_t i = 0; i < word.size();) {
        const size_t length = Utf8SequenceLength(bytes + i, word.size() - i);
        if (length == 0 || IsControl(bytes[i])) {
            const char* hex = "0123456789abcdef";
            quoted += std::string("\\x") + hex[bytes[i] >> 4] + hex[bytes[i] & 0xF];
            ++i;
            continue;
        }
        if (word[i] == '\\' || word[i] == '\'') quoted += '\\';
        quoted.append(word, i, length);
        i += length;
    }
    return quoted + "'";
}

#endif

}  // namespace

std::string ShellWord(const std::string& word) {
    bool plain = !word.empty();
    for (char c : word) plain = plain && Plain(c);
    if (plain) return word;
#if defined(_WIN32)
    return CmdWord(word);
#else
    return BashWord(word);
#endif
}

std::string UncarriedWord(const std::string& word) {
#if defined(_WIN32)
    for (char c : word) {
        if (IsControl(static_cast<unsigned char>(c)) || c == '"') {
            return "the name holds a control character or a double quote, which no cmd.exe "
                   "command line carries: rename it";
        }
    }
#else
    (void)word;
#endif
    return "";
}

}  // namespace tool
