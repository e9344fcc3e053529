// What the module said about the file a command handed it, decided from the kinds and codes of
// its calls rather than from their text.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "call_record.h"

namespace tool {

class ModuleVerdict {
  public:
    void See(const host::CallRecord& call);

    bool Opened() const { return opened_; }
    // Error 1: a buffer waited and no file could be had.
    bool RanDry() const { return ranDry_; }
    // Error notifications 2 and 6 and error lines, as DescribeCall shows them.
    const std::vector<std::string>& Failures() const { return failures_; }

    // Prints each failure, or that no file was opened at all, as "sonaq-host: FILE: what" on
    // `err`; answers whether anything was printed.
    bool ReportFailures(const std::string& file, std::ostream& err) const;

  private:
    bool opened_ = false;
    bool ranDry_ = false;
    std::vector<std::string> failures_;
};

}  // namespace tool
