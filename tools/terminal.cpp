#include "terminal.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#define SONAQ_ISATTY _isatty
#define SONAQ_FILENO _fileno
#else
#include <unistd.h>
#define SONAQ_ISATTY isatty
#define SONAQ_FILENO fileno
#endif

namespace tool {

Progress::Progress()
    : terminal_(SONAQ_ISATTY(SONAQ_FILENO(stderr)) != 0), last_(std::chrono::steady_clock::now()) {}

void Progress::Show(double seconds) {
    if (!terminal_) return;
    auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    std::fprintf(stderr, "\r  streamed %.1f s of audio ", seconds);
    shown_ = true;
}

void Progress::Clear() {
    if (!shown_) return;
    std::fprintf(stderr, "\r%40s\r", "");
    shown_ = false;
}

}  // namespace tool
