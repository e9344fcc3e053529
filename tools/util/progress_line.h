// A progress line on the error stream, shown only when that is the process's standard error and
// a terminal.
#pragma once

#include <chrono>
#include <ostream>

namespace tool {

class ProgressLine {
  public:
    explicit ProgressLine(std::ostream& err);
    // Rewrites the line at most a few times a second.
    void Show(double seconds);
    void Clear();

  private:
    std::ostream& err_;
    bool terminal_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace tool
