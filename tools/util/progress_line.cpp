/*
 * Redraws one status line in place with a carriage return, at most once per 200 ms, and remembers
 * the widest text drawn so that Clear can blank all of it.
 */
#include "util/progress_line.h"

#include <algorithm>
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
    : ProgressLine(err, &err == &std::cerr && SONAQ_ISATTY(SONAQ_FILENO(stderr)) != 0) {}

ProgressLine::ProgressLine(std::ostream& err, bool terminal)
    : err_(err), terminal_(terminal), last_(std::chrono::steady_clock::now()) {}

void ProgressLine::Show(double seconds) {
    Show(Printed("  streamed %.1f s of audio", seconds));
}

void ProgressLine::Show(const std::string& text) {
    if (!terminal_) return;
    auto now = std::chrono::steady_clock::now();
    // last_ starts at construction, so the first 200 ms show nothing; a text that comes too soon
    // is dropped, not kept for later.
    if (now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    // Spaces over what a longer line before left.
    const std::string padding(width_ > text.size() ? width_ - text.size() : 0, ' ');
    err_ << "\r" << text << padding << std::flush;
    // Never shrinks before Clear: after 30 and then 20 characters it stays 30.
    width_ = std::max(width_, text.size());
    shown_ = true;
}

void ProgressLine::Clear() {
    if (!shown_) return;
    err_ << "\r" << std::string(width_, ' ') << "\r" << std::flush;
    shown_ = false;
    width_ = 0;
}

}  // namespace tool
