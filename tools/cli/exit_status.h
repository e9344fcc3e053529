// The process exit status of every sonaq-host command.
#pragma once

namespace tool {

constexpr int kExitOk = 0;
constexpr int kExitRejected = 1;  // a file was not accepted, the module reported an error,
                                  // or a scenario's expectation did not hold
constexpr int kExitUsage = 2;     // bad command line or scenario line
constexpr int kExitSystem = 3;    // the module could not be loaded, a file not written

}  // namespace tool
