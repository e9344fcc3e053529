// A progress line on standard error, shown only when it is a terminal.
#pragma once

#include <chrono>

namespace tool {

class Progress {
  public:
    Progress();
    // Rewrites the line at most a few times a second.
    void Show(double seconds);
    void Clear();

  private:
    bool terminal_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace tool
