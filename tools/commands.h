// The sonaq-host commands. Each answers the process exit status.
#pragma once

#include <string>
#include <vector>

namespace tool {

constexpr int kExitOk = 0;
constexpr int kExitRejected = 1;  // a file was not accepted, the module reported an error,
                                  // or a scenario's expectation did not hold
constexpr int kExitUsage = 2;     // bad command line or scenario line
constexpr int kExitSystem = 3;    // the module could not be loaded, a file not written

using Arguments = std::vector<std::string>;

int PlayCommand(const Arguments& arguments);
int RunCommand(const Arguments& arguments);
int CheckCommand(const Arguments& arguments);
int BenchCommand(const Arguments& arguments);

// The module built beside this tool, unless --module names another.
std::string ModulePathOption(const std::string& given);

}  // namespace tool
