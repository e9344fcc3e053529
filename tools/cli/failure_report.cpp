/*
 * Prints a failure as one line on the error stream and turns its kind into the exit status, with
 * the other two reporting functions going through the one that takes a Failure.
 */
#include "cli/failure_report.h"

#include <algorithm>

#include "cli/exit_status.h"

namespace tool {

int ExitStatusOf(FailureKind kind) {
    switch (kind) {
        case FailureKind::kRejected:
            return kExitRejected;
        case FailureKind::kUsage:
            return kExitUsage;
        case FailureKind::kCannotJudge:
            return kExitCannotJudge;
        case FailureKind::kSystem:
            break;
    }
    // Shared by kSystem and by a value that matches no case, so the function answers a status on
    // every path.
    return kExitSystem;
}

int ReportFailure(std::ostream& err, const Failure& failure) {
    err << "sonaq-host: ";
    if (!failure.subject.empty()) err << failure.subject << ": ";
    err << failure.reason << "\n";
    return ExitStatusOf(failure.kind);
}

int ReportFailure(std::ostream& err, FailureKind kind, const std::string& subject,
                  const std::string& reason) {
    return ReportFailure(err, Failure{kind, subject, reason});
}

int ReportFailures(std::ostream& err, const Failures& failures) {
    int worst = kExitOk;
    // Picking the worst by number relies on the order of the values in exit_status.h.
    for (const Failure& failure : failures) worst = std::max(worst, ReportFailure(err, failure));
    return worst;
}

}  // namespace tool
