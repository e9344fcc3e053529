// A progress line on the error stream, shown only when that is the process's standard error and
// a terminal.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace tool {

class ProgressLine {
  public:
    explicit ProgressLine(std::ostream& err);
    // Shown on `err` when `terminal` says so, whatever it is.
    ProgressLine(std::ostream& err, bool terminal);
    // Rewrites the line at most a few times a second.
    void Show(double seconds);
    void Show(const std::string& text);
    void Clear();

  private:
    std::ostream& err_;
    bool terminal_;
    bool shown_ = false;
    size_t width_ = 0;  // of the line shown
    std::chrono::steady_clock::time_point last_;
};

}  // namespace tool
