/*
 * Collects the calls one by one through See, then turns what was gathered into error lines and a
 * yes or no in ReportFailures, which therefore has to come after the last call.
 */
#include "module_verdict.h"

#include "timeline.h"

namespace tool {

void ModuleVerdict::See(const host::CallRecord& call) {
    if (call.IsState(1)) opened_ = true;
    if (call.IsError(1)) ranDry_ = true;
    bool error = call.IsError(2) || call.IsError(6) ||
                 (call.kind == host::CallKind::kMessage && call.code == host::kSeverityError);
    if (error) failures_.push_back(DescribeCall(call));
}

bool ModuleVerdict::ReportFailures(const std::string& file, std::ostream& err) const {
    if (failures_.empty()) {
        // Quiet success needs an opened file; having run dry does not count as a failure.
        if (opened_) return false;
        err << "sonaq-host: " << file << ": no file was opened\n";
        return true;
    }
    for (const std::string& failure : failures_) {
        err << "sonaq-host: " << file << ": " << failure << "\n";
    }
    return true;
}

}  // namespace tool
