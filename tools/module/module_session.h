// The module as every command meets it: loaded from the path a user gave (or the one built beside
// this tool), asked whether it takes a file, and what it said about the file, decided from the
// kinds and codes of its calls rather than from their text.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "call_record.h"
#include "channel_rate.h"
#include "host_session.h"

namespace tool {

// Loads the module at `modulePath`, or the one built beside this tool when it is empty. On
// failure says why on `err` and answers false; the command then exits with kExitSystem.
bool LoadModule(host::HostSession& session, const std::string& modulePath, std::ostream& err);

struct ModuleAnswer {
    bool accepted = false;
    // Notifications and message lines, but for the state 0 of the closing.
    std::vector<host::CallRecord> calls;
};

// Asks the real module whether it takes a file: a fresh module is loaded, bound, opened with the
// stream's bandwidth and rate, given the file and closed again. False, with the reason on `err`,
// when the module cannot be loaded.
bool AskModule(const std::string& modulePath, const std::string& file, long bandwidth,
               host::ChannelRate rate, std::ostream& err, ModuleAnswer& answer);

class ModuleVerdict {
  public:
    void See(const host::CallRecord& call);

    bool Opened() const { return opened_; }
    // A buffer waited and no file could be had.
    bool RanDry() const { return ranDry_; }
    // Errors "cannot open or rejected" and "stream event without a file", and error lines, as
    // DescribeCall shows them.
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
