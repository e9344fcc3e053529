/*
 * Draws a status line over itself by returning to the start of the line, at most once per 200 ms,
 * and blanks it again.
 */
#include "util/progress_line.h"

#include <cstdio>
#include <iostream>

#include "util/text_format.h"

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

ProgressLine::ProgressLine(std::ostream& err)
    : err_(err),
      terminal_(&err == &std::cerr && SONAQ_ISATTY(SONAQ_FILENO(stderr)) != 0),
      last_(std::chrono::steady_clock::now()) {}

void ProgressLine::Show(double seconds) {
    if (!terminal_) return;
    auto now = std::chrono::steady_clock::now();
    // The constructor sets last_, so work done within 200 ms draws nothing.
    if (now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    err_ << Printed("\r  streamed %.1f s of audio ", seconds) << std::flush;
    shown_ = true;
}

void ProgressLine::Clear() {
    if (!shown_) return;
    // Pads an empty string to 40 columns, enough to cover the text of usual lengths.
    err_ << Printed("\r%40s\r", "") << std::flush;
    shown_ = false;
}

}  // namespace tool
