/*
 * Keeps one status line rewritten in place: Show returns to its start and prints over it, and
 * Clear blanks it only if something was shown.
 */
#include "terminal.h"

#include <cstdio>
#include <iostream>

#include "text_format.h"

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

Progress::Progress(std::ostream& err)
    : err_(err),
      terminal_(&err == &std::cerr && SONAQ_ISATTY(SONAQ_FILENO(stderr)) != 0),
      last_(std::chrono::steady_clock::now()) {}

void Progress::Show(double seconds) {
    if (!terminal_) return;
    auto now = std::chrono::steady_clock::now();
    // last_ starts at construction, so work done within 200 ms shows no line.
    if (now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    err_ << Printed("\r  streamed %.1f s of audio ", seconds) << std::flush;
    shown_ = true;
}

void Progress::Clear() {
    if (!shown_) return;
    // The fixed text takes 23 columns, so 40 spaces cover numbers of up to 17 characters.
    err_ << Printed("\r%40s\r", "") << std::flush;
    shown_ = false;
}

}  // namespace tool
