// What went wrong, as the libraries below the commands say it: what kind of failure it is, what
// it concerns and why. The commands alone turn it into the line the user reads and the exit
// status (cli/failure_report.h).
#pragma once

#include <string>
#include <vector>

namespace tool {

enum class FailureKind {
    kRejected,     // the file does not play as intended, the module said an error, a check failed
    kUsage,        // a bad command line or scenario line
    kSystem,       // the module cannot be loaded, an input cannot be read, an output not written
    kCannotJudge,  // compare could not judge the pair
};

struct Failure {
    FailureKind kind = FailureKind::kSystem;
    std::string subject;  // the file or name it concerns; empty when none
    std::string reason;
};

using Failures = std::vector<Failure>;

}  // namespace tool
