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
#include "util/failure.h"

namespace tool {

// Loads the module at `modulePath`, or the one built beside this tool when it is empty; false,
// with why in `failure`, when it cannot be loaded.
bool LoadModule(host::HostSession& session, const std::string& modulePath, Failure& failure);

// What the module answered about a file, from the notifications and message lines it sent.
class ModuleAnswer {
  public:
    // `keepCalls` keeps the notifications and message lines shown to the user; a long play
    // keeps none.
    explicit ModuleAnswer(bool keepCalls = true) : keepCalls_(keepCalls) {}

    void See(const host::CallRecord& call);

    // The module opened the file: it takes it.
    bool Accepted() const { return accepted_; }
    // The name has a character the system's code page, through which the module opens names,
    // has no place for: it was not asked, as it could not open the file by this name.
    bool Unnamable() const { return unnamable_; }
    // A buffer waited and no file could be had.
    bool RanDry() const { return ranDry_; }
    // Notifications and message lines, but for the state 0 of the closing.
    const std::vector<host::CallRecord>& Calls() const { return calls_; }
    // Each error "cannot open or rejected" and "stream event without a file", and each error
    // line, about `file`; that no file was opened at all when there is none of those.
    Failures FailuresAbout(const std::string& file) const;

  private:
    friend bool AskModule(const std::string& modulePath, const std::string& file, long bandwidth,
                          host::ChannelRate rate, Failure& failure, ModuleAnswer& answer);
    bool keepCalls_;
    bool unnamable_ = false;
    bool accepted_ = false;
    bool ranDry_ = false;
    std::vector<host::CallRecord> calls_;
    std::vector<std::string> failures_;  // as DescribeCall shows them
};

// Why a name the code page cannot hold does not reach the module.
std::string UnnamableReason();

// Asks the real module whether it takes a file: a fresh module is loaded, bound, opened with the
// stream's bandwidth and rate, given the file and closed again. False, with why in `failure`,
// when the module cannot be loaded.
bool AskModule(const std::string& modulePath, const std::string& file, long bandwidth,
               host::ChannelRate rate, Failure& failure, ModuleAnswer& answer);

}  // namespace tool
