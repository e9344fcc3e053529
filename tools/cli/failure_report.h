// The one place a failure becomes what the user reads, "sonaq-host: SUBJECT: REASON" on the
// error stream, and the command's exit status.
#pragma once

#include <ostream>
#include <string>

#include "util/failure.h"

namespace tool {

// The status a failure of this kind ends a command with.
int ExitStatusOf(FailureKind kind);

// Prints the failure; answers its exit status.
int ReportFailure(std::ostream& err, const Failure& failure);
int ReportFailure(std::ostream& err, FailureKind kind, const std::string& subject,
                  const std::string& reason);
// Prints each; answers the worst status, or kExitOk for none.
int ReportFailures(std::ostream& err, const Failures& failures);

}  // namespace tool
